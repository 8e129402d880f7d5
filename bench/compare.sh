#!/usr/bin/env bash
# Measures the library beside its peers in one run on this machine and prints
# one table of figures and ratios: our noise benchmarks and scene drawings
# (bench_noise_grid, bench_scenes) and the peer scripts for POV-Ray, GEGL and
# libnoise, which are run from a writable copy in a scratch directory.
#
# usage: bench/compare.sh [--install] [--runs N] [--only ours|peers|threads|all]
#   --install   install the peers from Debian first (povray gegl libnoise-dev)
#   --runs N    repetitions of every timing (default 3)
#   --only      measure only our side, only the peers, or only our drawing on
#               many threads beside as many processes (default all)
# Environment: BUILD (our build directory, default build-compare), PEERS (the
# peer scripts, default ../shared/peers beside the repository), WORK (scratch
# directory, default /tmp/qx-compare). Not part of CI.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-compare}
peers=${PEERS:-$root/../shared/peers}
work=${WORK:-/tmp/qx-compare}
runs=3 install=0 only=all
while [ $# -gt 0 ]; do
  case $1 in
  --install) install=1 ;;
  --runs) runs=$2; shift ;;
  --only) only=$2; shift ;;
  *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
mkdir -p "$work"

if [ $install = 1 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq povray gegl libnoise-dev
fi

# ---- our side: the library built as it is installed (no -march=native) -----
if [ $only != peers ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQX_BUILD_TESTS=OFF -DQX_BUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$build" --target bench_noise_grid bench_scenes bench_qxtex_render >/dev/null
  # Repetitions in random order, so that a passing load falls on every case alike.
  common=(--benchmark_repetitions="$runs" --benchmark_enable_random_interleaving=true
    --benchmark_format=json)
  if [ $only != threads ]; then
    echo "ours: noise grid" >&2
    "$build/bench/bench_noise_grid" "${common[@]}" >"$work/ours_noise.json"
    echo "ours: scenes at 1024 x 1024, one thread" >&2
    "$build/bench/bench_scenes" "${common[@]}" --benchmark_filter='^BM_[A-Za-z]+(/kind:[0-9]+)?$' \
      >"$work/ours_scenes.json"
  fi
  # Threads and processes in one run, interleaved, so that a passing load
  # weighs on both alike.
  echo "ours: marble at 4096 x 4096 on 1, 2, 4, 8 and all threads, and as many processes" >&2
  "$build/bench/bench_scenes" "${common[@]}" --benchmark_filter='BM_Marble(Threads|Processes)/' \
    >"$work/ours_threads.json"
  echo "ours: qxtex render of marble at 4096 x 4096 to PNG and to BMP" >&2
  "$build/bench/bench_qxtex_render" --benchmark_filter=BM_RenderPngShare --benchmark_format=json \
    >"$work/ours_qxtex.json"
fi

# ---- the peers, from a writable copy ----------------------------------------
if [ $only != ours ] && [ $only != threads ]; then
  rm -rf "$work/peers"
  cp -r "$peers" "$work/peers"
  chmod -R u+w "$work/peers"
  # The reader of the timer's reports and of POV-Ray's logs that the peers'
  # table scripts import.
  cat >"$work/peers/parse_bench.py" <<'PY'
import re, statistics
def report(path):
    """{(who, figure): (min, median, max)} from an abtime.py report."""
    out = {}
    for line in open(path):
        m = re.match(r'^(A/B|A|B) (\w+)(?: s| MiB)?\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*$', line)
        if m:
            out[(m.group(1), m.group(2))] = tuple(float(m.group(i)) for i in (3, 4, 5))
    return out
def trace_times(path):
    """POV-Ray's own trace times in seconds, one per run logged."""
    return [float(x) for x in re.findall(r'Trace Time:.*?\(\s*([\d.]+) seconds\)', open(path).read())]
def med(xs):
    return statistics.median(xs) if xs else float('nan')
PY
  if command -v povray >/dev/null; then
    echo "peers: POV-Ray scenes" >&2
    (cd "$work/peers/povray" && ./run_povray.sh "$runs" >/dev/null && python3 parse_povray.py) \
      >"$work/povray.txt" 2>&1 || echo "POV-Ray run failed; see $work/povray.txt" >&2
  fi
  if command -v gegl >/dev/null; then
    echo "peers: GEGL operations" >&2
    (cd "$work/peers/gegl" && ./run_gegl.sh "$runs" 1024 ppm "1 $(nproc)" >/dev/null &&
      ./run_gegl.sh "$runs" 4096 ppm "1 $(nproc)" >/dev/null && python3 parse_gegl.py) \
      >"$work/gegl.txt" 2>&1 || echo "GEGL run failed; see $work/gegl.txt" >&2
  fi
  if [ -e /usr/include/libnoise/noise.h ]; then
    echo "peers: libnoise modules" >&2
    (cd "$work/peers/libnoise" && ./run_libnoise.sh "$runs") >"$work/libnoise.txt" 2>&1 ||
      echo "libnoise run failed; see $work/libnoise.txt" >&2
  fi
fi

# ---- the table ----------------------------------------------------------------
WORK="$work" python3 - <<'PY'
import glob, json, os, re, statistics, sys
work = os.environ['WORK']
sys.path.insert(0, os.path.join(work, 'peers'))
NAN = float('nan')

MINS = {}
def ours(name):
    # Median (and, in MINS, minimum) of the repetitions of each benchmark.
    out, runs = {}, {}
    path = os.path.join(work, name)
    if not os.path.exists(path):
        return out
    for b in json.load(open(path))['benchmarks']:
        key = b.get('run_name', b['name'])
        if b.get('run_type', 'iteration') != 'iteration':
            continue
        for counter in ('per_call', 'per_pixel', 'per_sample'):
            if counter in b:
                runs.setdefault(key, []).append(b[counter] * 1e9)
        if 'cpu_per_pixel' in b:
            runs.setdefault(key + ':cpu', []).append(b['cpu_per_pixel'] * 1e9)
        if key.startswith(('BM_MarbleThreads', 'BM_MarbleProcesses')):
            runs.setdefault(key + ':ms', []).append(b['real_time'])
        if b.get('error_occurred'):
            out[key + ':error'] = b.get('error_message', 'error')
    for key, xs in runs.items():
        out[key] = statistics.median(xs)
        MINS[key] = min(xs)
    return out

noise, scenes, threads = ours('ours_noise.json'), ours('ours_scenes.json'), ours('ours_threads.json')
SIMD = os.environ.get('QX_SIMD') or 'best'
try:
    SIMD = json.load(open(os.path.join(work, 'ours_noise.json')))['context'].get('simd', SIMD)
except Exception:
    pass

pov = {}
try:
    from parse_bench import trace_times, med
    d = os.path.join(work, 'peers', 'povray', 'raw')
    for f in glob.glob(f'{d}/log_*_wt1.txt'):
        s = os.path.basename(f)[4:-8]
        pov[s] = med(trace_times(f)) / (1024 * 1024) * 1e9
    for f in glob.glob(f'{d}/log_*_wt{os.cpu_count()}.txt'):
        s = os.path.basename(f)[4:-len(f'_wt{os.cpu_count()}.txt')]
        if s in pov:
            pov[s + ':speedup'] = pov[s] / (med(trace_times(f)) / (1024 * 1024) * 1e9)
    plains = [med(trace_times(f)) for f in glob.glob(f'{d}/log_plain_wt1_vs_*.txt')]
    if plains:
        pov['plain'] = med(plains) / (1024 * 1024) * 1e9
except Exception as e:
    print(f'(POV-Ray figures unavailable: {e})', file=sys.stderr)

lib = {}
p = os.path.join(work, 'peers', 'libnoise', 'raw', 'time_bench_libnoise_O2.txt')
if os.path.exists(p):
    per = {}
    for line in open(p):
        f = line.split()
        if len(f) == 5 and f[0][0].isupper() and f[0] != 'grid':
            per.setdefault(f[0], []).append(float(f[1]))
    lib = {k: statistics.median(v) for k, v in per.items()}

gegl = {}
d = os.path.join(work, 'peers', 'gegl', 'raw')
if os.path.isdir(d):
    try:
        from parse_bench import report
        for f in glob.glob(f'{d}/*_ppm_s1024_th1.txt'):
            r = report(f)
            if ('A', 'wall') in r and ('B', 'wall') in r:
                op = os.path.basename(f).split('_ppm_')[0]
                gegl[op] = (r[('A', 'wall')][1] - r[('B', 'wall')][1]) / (1024 * 1024 - 256) * 1e9
    except Exception as e:
        print(f'(GEGL figures unavailable: {e})', file=sys.stderr)

def fmt(v):
    return '-' if v != v else f'{v:.1f}'
def ratio(a, b):
    return '-' if a != a or b != b or b == 0 else f'{a / b:.2f}'

print('\n## Noise, 1024 x 1024 grid (ns per call or per sample)\n')
print('Medians of the repetitions; minimum in brackets. The batch figures hand the grid over in')
print(f"rows of 64 points, on the SIMD path `{SIMD}`.\n")
print('| work | ours | scalar C reference | ours / reference (goal) | libnoise | POV-Ray net px | GEGL px |')
print('|---|---|---|---|---|---|---|')
pp = pov.get('plain', NAN)
def mn(k):
    return f" [{MINS[k]:.1f}]" if k in MINS else ''
for label, ok, rk, goal, ln, pn, gn in (
        ('noise', 'BM_Noise', 'BM_ReferenceNoise', '1.20', 'Perlin_1oct_STD', 'bozo', 'simplex'),
        ('noise in a batch', 'BM_NoiseBatch', 'BM_ReferenceNoise', '0.33', '', '', ''),
        ('turbulence', 'BM_Turbulence', 'BM_ReferenceTurbulence', '1.15', 'Perlin_5oct_STD',
         'marble_o5', 'perlin_n5'),
        ('turbulence in a batch', 'BM_TurbulenceBatch', 'BM_ReferenceTurbulence', '0.35', '', '', '')):
    o, r = noise.get(ok, NAN), noise.get(rk, NAN)
    print(f"| {label} | {fmt(o)}{mn(ok)} | {fmt(r)}{mn(rk)} | {ratio(o, r)} [{ratio(MINS.get(ok, NAN), MINS.get(rk, NAN))}] "
          f"(<= {goal}) | {fmt(lib.get(ln, NAN))} | {fmt(pov.get(pn, NAN) - pp)} | {fmt(gegl.get(gn, NAN))} |")
for name in ('BM_VectorNoise', 'BM_VectorNoiseBatch', 'BM_VectorTurbulence', 'BM_VectorTurbulenceBatch'):
    print(f"| {name[3:]} | {fmt(noise.get(name, NAN))}{mn(name)} | | | | | |")

print('\n## Scenes, 1024 x 1024, one thread (ns per pixel; POV-Ray trace time per pixel)\n')
print('Goal: POV-Ray / ours >= 2.5 on every row with a POV-Ray scene; Marble and the four layers')
print('with a bump and two lights also against the scalar reference turbulence per call.\n')
print('| scene | ours | POV-Ray | POV-Ray / ours (goal >= 2.5) | ours / reference turbulence (goal) |')
print('|---|---|---|---|---|')
rt = noise.get('BM_ReferenceTurbulence', NAN)
rows = [('Plain', 'plain', ''), ('Spots', 'bozo', ''), ('Marble', 'marble', '1.3'),
        ('Granite', 'granite', ''), ('Agate', 'agate', ''), ('Wood', 'wood', ''),
        ('Checkers', 'checker', ''), ('Clouds', 'bozo', ''), ('Cellular', 'crackle', ''),
        ('Bump/kind:1', 'waves', ''), ('Bump/kind:2', 'ripples', ''), ('Bump/kind:3', 'wrinkles', ''),
        ('Bump/kind:4', 'bumps', ''), ('Bump/kind:5', 'dents', ''), ('Bump/kind:8', 'crackle', ''),
        ('Bump/kind:9', '', ''), ('MarbleThreeLights', 'marble_3lights', ''),
        ('FourLayers', 'layered4', ''), ('FourLayersBumpTwoLights', 'layered4', '4.5')]
for name, peer, goal in rows:
    o = scenes.get('BM_' + name, NAN)
    q = pov.get(peer, NAN) if peer else NAN
    vs = f'{ratio(o, rt)} (<= {goal})' if goal else ''
    print(f'| {name} | {fmt(o)}{mn("BM_" + name)} | {fmt(q)}{" (" + peer + ")" if peer else ""} | {ratio(q, o)} | {vs} |')

print('\n## Marble at 4096 x 4096 on many threads\n')
print('| threads | ms | ns per pixel | speed-up over 1 | bit-identical |')
print('|---|---|---|---|---|')
def tkey(k):
    return f'BM_MarbleThreads/threads:{k}/iterations:2/real_time'
def pkey(k):
    return f'BM_MarbleProcesses/processes:{k}/iterations:2/manual_time'
one = threads.get(tkey(1) + ':ms', NAN)
for k in ('1', '2', '4', '8', '0'):
    key = tkey(k)
    ms = threads.get(key + ':ms', NAN)
    label = k if k != '0' else f'0 (all {os.cpu_count()})'
    goal = ' (goal >= 12 on 15 cores)' if k == '0' else ''
    ok = 'no: ' + threads[key + ':error'] if key + ':error' in threads else 'yes'
    print(f'| {label} | {fmt(ms)} | {fmt(threads.get(key, NAN))} | {ratio(one, ms)}{goal} | {ok} |')

# Speed-ups from the time per pixel, which counts every process's pixels:
# what N threads gain over one beside what N processes drawing at once gain.
# The CPU time per pixel counts every thread's or process's time: what they
# lose to one another raises it, a load beside them mostly the time alone.
print('\n## Marble at 4096 x 4096: threads beside separate processes\n')
print('Medians of the repetitions; from the minima in brackets. The speed-up of N processes is '
      'their total throughput over one\'s.\n')
print('| N | threads ns per pixel | processes ns per pixel | threads speed-up | processes speed-up '
      '| threads / processes (goal) | CPU ns per pixel: threads | processes | bit-identical |')
print('|---|---|---|---|---|---|---|---|---|')
def speedups(table, k):
    t1, p1 = table.get(tkey(1), NAN), table.get(pkey(1), NAN)
    t, p = table.get(tkey(k), NAN), table.get(pkey(k), NAN)
    return (t1 / t if t == t and t > 0 else NAN, p1 / p if p == p and p > 0 else NAN)
for k in ('1', '2', '4', '8', '0'):
    ts, ps = speedups(threads, k)
    tm, pm = speedups(MINS, k)
    label = k if k != '0' else f'0 (all {os.cpu_count()})'
    errors = [threads[x + ':error'] for x in (tkey(k), pkey(k)) if x + ':error' in threads]
    ok = 'no: ' + '; '.join(errors) if errors else 'yes'
    print(f'| {label} | {fmt(threads.get(tkey(k), NAN))}{mn(tkey(k))} '
          f'| {fmt(threads.get(pkey(k), NAN))}{mn(pkey(k))} '
          f'| {ratio(ts, 1.0)} [{ratio(tm, 1.0)}] | {ratio(ps, 1.0)} [{ratio(pm, 1.0)}] '
          f'| {ratio(ts, ps)} [{ratio(tm, pm)}] (>= 0.95) '
          f'| {fmt(threads.get(tkey(k) + ":cpu", NAN))} | {fmt(threads.get(pkey(k) + ":cpu", NAN))} | {ok} |')
qx = {}
path = os.path.join(work, 'ours_qxtex.json')
if os.path.exists(path):
    for b in json.load(open(path))['benchmarks']:
        if b['name'].startswith('BM_RenderPngShare'):
            qx = b
print('\n## qxtex render preset:marble --size 4096x4096 on every core\n')
print('| to PNG | to BMP | (PNG - BMP) / PNG | goal |')
print('|---|---|---|---|')
print(f"| {fmt(qx.get('png_s', NAN) * 1000) if qx else '-'} ms | {fmt(qx.get('bmp_s', NAN) * 1000) if qx else '-'} ms "
      f"| {ratio(qx.get('png_share', NAN), 1.0)} | <= 0.15 |")
sp = pov.get('marble:speedup', NAN)
print(f'\nPOV-Ray marble trace-time speed-up 1 -> {os.cpu_count()} threads: {ratio(sp, 1.0)}')
for name in ('povray.txt', 'gegl.txt', 'libnoise.txt'):
    p = os.path.join(work, name)
    if os.path.exists(p):
        print(f'\n## Peer report: {name}\n')
        print(open(p).read())
PY
