Outputs are saved so that a failure leaves the file that was there as it was.
A file is replaced by a complete temporary beside it and keeps its mode; a
symbolic link is followed and stays a link; a hard link stays shared.

  $ qxtex new preset:marble -o a.nxo && chmod 600 a.nxo && ln -s a.nxo link.nxo && ln a.nxo hard.nxo
  $ qxtex new preset:wood -o link.nxo && stat -c '%A %h %F' a.nxo hard.nxo link.nxo
  -rw------- 2 regular file
  -rw------- 2 regular file
  lrwxrwxrwx 1 symbolic link
  $ cmp a.nxo hard.nxo && qxtex info a.nxo | head -2
  texture
    Layer Name                "Wood"
  $ qxtex render preset:wood -o pic.png --size 16 -q && chmod 640 pic.png && qxtex render preset:wood -o pic.png --size 8 -q && stat -c '%A %s' pic.png
  -rw-r----- 297
  $ ln pic.png also.png && qxtex render preset:wood -o pic.png --size 16 -q --format bmp && stat -c '%h %s' pic.png && cmp pic.png also.png
  2 822

A device or a FIFO is written as it is, never replaced (a BMP, whose rows go
bottom-up, reaches a FIFO whole at the end). The devices are nodes of the
test's own where it may make them, so that a fault cannot replace the
system's.

  $ { mknod null c 1 3 2>/dev/null || ln -s /dev/null null; } && { mknod full c 1 7 2>/dev/null || ln -s /dev/full full; }
  $ qxtex render preset:wood -o null --format png --size 16 -q && qxtex new preset:wood -o null --to recipe && stat -L -c '%F %t,%T' null
  character special file 1,3
  $ mkfifo pipe.png && { timeout 60 cat pipe.png > got.png & } && qxtex render preset:wood -o pipe.png --size 16 -q && wait && stat -c %F pipe.png && cmp got.png <(qxtex render preset:wood -o - --size 16 -q)
  fifo
  $ mkfifo pipe.bmp && { timeout 60 cat pipe.bmp > got.bmp & } && qxtex render preset:wood -o pipe.bmp --size 16 -q && wait && qxtex render preset:wood -o want.bmp --size 16 -q && cmp got.bmp want.bmp
  $ qxtex new preset:wood -o full --to nxo
  ! qxtex: full: cannot write: No space left on device
  [1]
  $ qxtex render preset:wood -o full --format bmp --size 16 -q
  ! qxtex: full: cannot write: No space left on device
  [1]
  $ qxtex render preset:marble -o full --format png --size 600 -q
  ! qxtex: full: cannot write PNG: No space left on device
  [1]
  $ qxtex render preset:marble -o full --format exr --size 16 -q
  ! qxtex: full: cannot write EXR: No space left on device
  [1]
  $ qxtex render preset:marble -o full --format exr --size 600 -q
  ! qxtex: full: cannot write EXR: No space left on device
  [1]
  $ mkfifo pipe.exr && { timeout 60 cat pipe.exr > got.exr & } && qxtex render preset:wood -o pipe.exr --size 16 -q && wait && qxtex render preset:wood -o want.exr --size 16 -q && cmp got.exr want.exr

A failed save leaves the old file and no temporary behind (a write beyond
the file-size limit fails like one to a full disk).

  $ qxtex render preset:marble -o big.png --size 8 -q && cp big.png old.png
  $ (ulimit -f 1; qxtex render preset:marble -o big.png --size 256 -q)
  ! qxtex: big.png: cannot write PNG: File too large
  [1]
  $ (ulimit -f 64; qxtex render preset:marble -o big.png --size 1024 -q)
  ! qxtex: big.png: cannot write PNG: File too large
  [1]
  $ cmp big.png old.png && rm old.png
  $ qxtex render preset:marble -o big.exr --size 8 -q && cp big.exr old.exr
  $ (ulimit -f 64; qxtex render preset:marble -o big.exr --size 1024 -q)
  ! qxtex: big.exr: cannot write EXR: File too large
  [1]
  $ cmp big.exr old.exr && rm old.exr
  $ qxtex render preset:wood -o a.nxo/x.png
  ! qxtex: a.nxo/x.png: cannot create: Not a directory
  [1]
  $ qxtex new preset:wood -o . --to nxo
  ! qxtex: .: cannot create: Is a directory
  [1]
  $ cmp a.nxo hard.nxo && ls -A
  a.nxo
  also.png
  big.exr
  big.png
  full
  got.bmp
  got.exr
  got.png
  hard.nxo
  link.nxo
  null
  pic.png
  pipe.bmp
  pipe.exr
  pipe.png
  want.bmp
  want.exr

Standard output that cannot be written is a failure.

  $ qxtex info preset:marble > /dev/full
  ! qxtex: standard output: cannot write: No space left on device
  [1]
  $ qxtex presets > /dev/full
  ! qxtex: standard output: cannot write: No space left on device
  [1]
  $ qxtex params > /dev/full
  ! qxtex: standard output: cannot write: No space left on device
  [1]
  $ qxtex info --json preset:marble > /dev/full
  ! qxtex: standard output: cannot write: No space left on device
  [1]
  $ qxtex convert preset:marble - > /dev/full
  ! qxtex: standard output: cannot write: No space left on device
  [1]
  $ qxtex render preset:marble -o - --size 16 > /dev/full
  ! qxtex: standard output: cannot write: No space left on device
  [1]
  $ qxtex --help > /dev/full
  ! qxtex: standard output: cannot write: No space left on device
  [1]

An output that is the input file, under any name, is refused; set edits a
file in place on purpose.

  $ qxtex render a.nxo -o a.nxo --format png
  ! qxtex render: the output 'a.nxo' is the input; write to another file, or edit it with 'qxtex set'
  [2]
  $ qxtex convert link.nxo hard.nxo
  ! qxtex convert: the output 'hard.nxo' is the input; write to another file, or edit it with 'qxtex set'
  [2]
  $ qxtex new link.nxo -o ./a.nxo
  ! qxtex new: the output './a.nxo' is the input; write to another file, or edit it with 'qxtex set'
  [2]
  $ qxtex render - -o a.nxo --format png < hard.nxo
  ! qxtex render: the output 'a.nxo' is the input (standard input); write to another file, or edit it with 'qxtex set'
  [2]
  $ qxtex set a.nxo -o a.nxo --layer 0 Turbulence=0.25 && cmp a.nxo hard.nxo && qxtex info a.nxo | grep -i turbulence | head -1
    Turbulence                0.25
