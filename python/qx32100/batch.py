"""Many pictures at once: variations of one texture, or a list of jobs,
drawn on every core of this machine or on the workers of a Dask cluster.

A batch chooses its own parallelism: each image is drawn on one thread, and
as many images are drawn at once as this machine (or each Dask worker) has
cores (``threads=N`` draws each image on N threads instead, and that many
fewer at once). The images travel in tasks of several, so that Dask's cost
per task is shared among them.

:func:`images` answers the results one by one in the order of the jobs, as
NumPy arrays and, with ``out_dir``, files; only a window of tasks is in
flight at a time, so memory stays bounded however long the batch.
:func:`render_many` and :func:`render_variations` write files and a
``manifest.json``, written whole or not at all once every picture is in place.

A job travels to a Dask worker as data: the texture's data block, the bytes
of the pictures its layers name, the size and the maps. A worker draws it
into a folder of its own and answers arrays and the encoded files as bytes,
which the caller writes into ``out_dir``; workers need no shared disk, and
the same jobs give the same bytes wherever they run. With a cluster
elsewhere::

    from dask.distributed import Client
    client = Client("tcp://scheduler.example:8786")   # its scheduler's address
    for result in qx32100.batch.images(jobs, client=client):
        ...

The workers need the qx32100 package installed.
"""

from __future__ import annotations

import collections
import json
import os
import tempfile

import numpy as np

from . import MAPS, Texture, _dtype_name, _names, _qx32100, _whole

__all__ = ["Result", "images", "render_many", "render_variations", "machine_cores"]

_PICTURE = "Picture File"
_FORMATS = ("png", "bmp", "exr")
_JOB_KEYS = ("texture", "seed", "size", "maps", "label", "name")
# Tasks per slot (an image drawn at once) when the batch sizes its tasks: a
# Dask task carries its share of the scheduler's cost, and enough tasks keep
# every slot busy to the end though images differ in cost.
_TASKS_PER_SLOT = {"local": 64, "dask": 16}
_MAX_IMAGES_PER_TASK = 64


class Result:
    """One job's result: its index (from 1), name, label and seed, its
    arrays by map name (None when arrays were not asked for), and the names
    of its files in out_dir (empty without out_dir)."""

    __slots__ = ("index", "name", "label", "seed", "size", "maps", "arrays", "files")

    def __init__(self, index, name, label, seed, size, maps, arrays, files):
        self.index, self.name, self.label, self.seed = index, name, label, seed
        self.size, self.maps, self.arrays, self.files = size, maps, arrays, files

    @property
    def array(self):
        """The array of the job's first map."""
        return None if self.arrays is None else self.arrays[self.maps[0]]

    def entry(self):
        """The job's entry of the manifest."""
        out = {"index": self.index, "name": self.name}
        if self.label is not None:
            out["label"] = self.label
        out.update({"seed": self.seed, "size": f"{self.size[0]}x{self.size[1]}",
                    "maps": list(self.maps), "files": sorted(self.files)})
        return out

    def __repr__(self):
        return f"<Result {self.index} {self.name!r}>"


def machine_cores():
    """The cores this process may run on."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


# -- checking the arguments -------------------------------------------------

def _check_maps(maps, what="maps"):
    if isinstance(maps, str):
        maps = (maps,)
    if not isinstance(maps, (list, tuple)):
        raise TypeError(f"{what} is a map name or a sequence of them, such as ('lit', 'normal'), "
                        f"not {type(maps).__name__}")
    maps = list(maps)
    if not maps:
        raise ValueError(f"{what}: ask for at least one map")
    for name in maps:
        if not isinstance(name, str):
            raise TypeError(f"{what} is a map name or a sequence of map names; {name!r} is no str")
        if name not in MAPS:
            raise ValueError(f"'{name}' is no map; the maps are {_names(MAPS)}")
        if maps.count(name) > 1:
            raise ValueError(f"{what}: '{name}' is asked for twice")
    return tuple(maps)


def _check_size(size, what="size"):
    """(width, height) from a pair or one number for a square (NumPy's
    integers too)."""
    if isinstance(size, (str, bytes)) or not hasattr(size, "__len__"):
        try:
            side = _whole(size, what)
        except TypeError:
            raise TypeError(f"{what} is (width, height) or one whole number for a square, not "
                            f"{type(size).__name__}") from None
        size = (side, side)
    if len(size) != 2:
        raise TypeError(f"{what} is (width, height) or one whole number for a square")
    width = _whole(size[0], f"{what}: the width")
    height = _whole(size[1], f"{what}: the height")
    if not (1 <= width <= 32767 and 1 <= height <= 32767):
        raise ValueError(f"the size {width} x {height} is outside 1..32767 on a side")
    return width, height


def _check_seed(seed, count=1):
    """The first seed as an int (NumPy's integers too), its count of seeds
    within 0..2**64-1."""
    seed = _whole(seed, "seed")
    if seed < 0 or seed + count - 1 > 2**64 - 1:
        raise ValueError(f"the seed{'s' if count > 1 else ''} must lie in 0..2**64-1, "
                         f"not from {seed}")
    return seed


def _check_format(picture_format):
    if not isinstance(picture_format, str) or picture_format.lower() not in _FORMATS:
        raise ValueError(f"picture_format {picture_format!r} is none of {_names(_FORMATS)}")
    return picture_format.lower()


def _check_threads(threads):
    """threads per image: None (one, as many images at once as there are
    cores) or a whole number (0: every core)."""
    if threads is None:
        return 1
    return _whole(threads, "threads (None: one an image; 0: every core)", 0)


def _check_name(name, index):
    if not isinstance(name, str):
        raise TypeError(f"job {index}: the name is a str, not {type(name).__name__}")
    if not name or "/" in name or os.sep in name or name.startswith(".") or "\0" in name:
        raise ValueError(f"job {index}: the name {name!r} is no file name (empty, a '/' in it, "
                         f"or a '.' first)")
    return name


def _json_value(value):
    """NumPy's scalars and arrays as JSON takes them, for labels."""
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, np.generic):
        return value.item()
    raise TypeError(f"a label holds {type(value).__name__}, which JSON cannot write")


def _check_label(label, index):
    try:
        json.dumps(label, default=_json_value)
    except (TypeError, ValueError) as e:
        raise TypeError(f"job {index}: the label cannot go into the manifest: {e}") from None
    return json.loads(json.dumps(label, default=_json_value)) if label is not None else None


class _Job:
    """One image to draw: its texture (the batch's own copy), seed, size,
    maps, name and label."""

    __slots__ = ("index", "texture", "seed", "size", "maps", "name", "label")

    def __init__(self, index, texture, seed, size, maps, name, label):
        self.index, self.texture, self.seed, self.size = index, texture, seed, size
        self.maps, self.name, self.label = maps, name, label


def _jobs(jobs, size, maps, seed, snapshots):
    """The batch's jobs, checked: tuples (texture, size, maps, seed) or
    dicts of _JOB_KEYS (the missing ones the batch's own). Each texture is
    copied once (snapshots), so that changing it during a lazy batch changes
    nothing."""
    if isinstance(jobs, (str, bytes, dict)) or not hasattr(jobs, "__iter__"):
        raise TypeError("jobs is a sequence of jobs: dicts {'texture': ..., 'seed': ...} or "
                        "tuples (texture, (width, height), maps, seed)")
    out, names = [], set()
    for i, job in enumerate(jobs, 1):
        if isinstance(job, dict):
            unknown = [k for k in job if k not in _JOB_KEYS]
            if unknown:
                raise KeyError(f"job {i}: {unknown[0]!r} is no key of a job; the keys are "
                               f"{_names(_JOB_KEYS)}")
            if "texture" not in job:
                raise KeyError(f"job {i}: give its 'texture'")
            texture = job["texture"]
            job_size, job_maps = job.get("size", size), job.get("maps", maps)
            job_seed, name, label = job.get("seed", seed), job.get("name"), job.get("label")
        elif isinstance(job, (tuple, list)) and len(job) == 4:
            texture, job_size, job_maps, job_seed = job
            name, label = None, None
        else:
            raise TypeError(f"job {i}: a job is a dict {{'texture': ..., 'seed': ..., 'size': ..., "
                            f"'maps': ..., 'label': ..., 'name': ...}} or a tuple (texture, "
                            f"(width, height), maps, seed), not {type(job).__name__}")
        if not isinstance(texture, Texture):
            raise TypeError(f"job {i}: the texture is a qx32100.Texture, not "
                            f"{type(texture).__name__}")
        if job_size is None:
            raise TypeError(f"job {i}: give its size (width, height), or the batch's size=")
        name = _check_name(f"job-{i:04d}" if name is None else name, i)
        if name in names:
            raise ValueError(f"job {i}: the name {name!r} is that of an earlier job")
        names.add(name)
        if id(texture) not in snapshots:
            snapshots[id(texture)] = (texture, texture.copy())
        out.append(_Job(i, snapshots[id(texture)][1], _check_seed(job_seed),
                        _check_size(job_size, f"job {i}: size"),
                        _check_maps(job_maps, f"job {i}: maps"), name, _check_label(label, i)))
    return out


# -- drawing ----------------------------------------------------------------

def _pictures(texture):
    """The pictures the texture's layers and bump layer name: a list of
    (where, index, extension, bytes or None when the file cannot be read)."""
    places = [("layer", i) for i in range(len(texture.layers))] + [("bump", 0)]
    folder = texture.picture_folder or os.getcwd()
    out = []
    for where, index in places:
        try:
            name = texture._handle.get_attr(where, index, _PICTURE)
        except KeyError:
            continue
        if not name:
            continue
        # The file the drawing opens: the folder and, for a name without a
        # dot, ".BMP" applied, as the library names it.
        final = texture._handle.resolve_picture_name(name)
        path = final if os.path.isabs(final) else os.path.join(folder, final)
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            data = None
        out.append((where, index, os.path.splitext(final)[1][:8], data))
    return out


def _payload(texture):
    return {"block": texture.to_block(), "pictures": _pictures(texture)}


def _draw(texture, image, options, folder):
    """Draws one image (seed, width, height, maps, name) of texture: its
    arrays (or None) and the names of its files in folder (or [])."""
    seed, width, height, maps, name = image
    threads = options["threads"]
    arrays = None
    if options["arrays"]:
        arrays = texture.render(width, height, threads=threads, dtype=options["dtype"],
                                maps=list(maps), seed=seed)
    files = []
    if folder is not None:
        files = texture._handle.draw_files(folder, name, width, height, threads,
                                           options["format"], list(maps), options["alpha"], seed)
    return arrays, files


def _local_task(pairs, options, folder):
    return [_draw(texture, image, options, folder) for texture, image in pairs]


def _dask_task(payloads, images, options):
    """Runs on a Dask worker (or anywhere): draws images [(texture key,
    image)] of the textures by key {key: payload}, one after another, each
    on options["threads"] threads; answers [(arrays or None, {file: bytes})]."""
    with tempfile.TemporaryDirectory(prefix="qx32100-") as tmp:
        textures = {}
        try:
            for key, payload in payloads.items():
                texture = Texture.from_block(payload["block"])
                textures[key] = texture
                for k, (where, index, ext, data) in enumerate(payload["pictures"]):
                    # The picture goes under a name of this folder; a picture
                    # the caller could not read stays missing here too.
                    path = os.path.join(tmp, f"picture-{key}-{k}{ext}")
                    if data is not None:
                        with open(path, "wb") as f:
                            f.write(data)
                    texture._handle.set_attr(where, index, _PICTURE, path)
            out_dir = None
            if options["files"]:
                out_dir = os.path.join(tmp, "out")
                os.mkdir(out_dir)
            results = []
            for key, image in images:
                arrays, names = _draw(textures[key], image, options, out_dir)
                files = {}
                for name in names:
                    path = os.path.join(out_dir, name)
                    with open(path, "rb") as f:
                        files[name] = f.read()
                    os.unlink(path)
                results.append((arrays, files))
            return results
        finally:
            for texture in textures.values():
                texture.close()


def _write_file(out_dir, name, data):
    """Writes a file a worker answered into out_dir, whole or not at all."""
    if not name or os.sep in name or "/" in name or name.startswith("."):
        raise ValueError(f"a worker answered the file name {name!r}")
    fd, tmp = tempfile.mkstemp(prefix=f".{name}.", dir=out_dir)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(tmp, os.path.join(out_dir, name))
    except BaseException:
        if os.path.exists(tmp):
            os.unlink(tmp)
        raise


def _task_size(count, slots, images_per_task, where):
    if images_per_task is not None:
        return _whole(images_per_task, "images_per_task", 1)
    per = count // (slots * _TASKS_PER_SLOT[where])
    return max(1, min(_MAX_IMAGES_PER_TASK, per))


def _run(jobs, count, options, out_dir, client, images_per_task, in_flight, shared=True):
    """Draws the jobs (an iterator of _Job, count of them) in tasks and
    yields (job, arrays, files) in job order, with at most in_flight tasks
    drawn or waiting at a time. shared: the jobs share a few textures, whose
    payloads for Dask are made once."""
    threads = options["threads"]
    if client is None:
        cores = machine_cores()
        slots = max(1, cores // threads) if threads else 1
        where = "local"
    else:
        cores_of = client.nthreads()
        if not cores_of:
            raise RuntimeError("the Dask client has no workers")
        slots = sum(max(1, n // threads) if threads else 1 for n in cores_of.values())
        where = "dask"
    per = _task_size(count, slots, images_per_task, where)
    window = 4 * slots if in_flight is None else _whole(in_flight, "in_flight", 1)
    jobs = iter(jobs)

    def next_task():
        task = []
        for job in jobs:
            task.append(job)
            if len(task) == per:
                break
        return task

    pending = collections.deque()
    if client is None:
        from concurrent.futures import ThreadPoolExecutor

        pool = ThreadPoolExecutor(max_workers=slots, thread_name_prefix="qx32100-batch")

        def submit(task):
            pairs = [(job.texture, (job.seed, *job.size, job.maps, job.name)) for job in task]
            return pool.submit(_local_task, pairs, options, out_dir)

        def finish():
            pool.shutdown(wait=True, cancel_futures=True)
    else:
        payloads, number = {}, [0]

        def submit(task):
            keys, used, images = {}, {}, []
            for job in task:
                key = keys.setdefault(id(job.texture), len(keys))
                if key not in used:
                    if not shared:
                        used[key] = _payload(job.texture)
                    else:
                        # The texture is kept with its payload, so that its
                        # id names no other texture while the batch runs.
                        if id(job.texture) not in payloads:
                            payloads[id(job.texture)] = (job.texture, _payload(job.texture))
                        used[key] = payloads[id(job.texture)][1]
                images.append((key, (job.seed, *job.size, job.maps, job.name)))
            number[0] += 1
            # The earlier tasks first, as the results are taken in order.
            return client.submit(_dask_task, used, images, dict(options, files=out_dir is not None),
                                 pure=False, priority=-number[0])

        def finish():
            for _task, future in pending:
                future.cancel()
    try:
        while True:
            while len(pending) < window:
                task = next_task()
                if not task:
                    break
                pending.append((task, submit(task)))
            if not pending:
                return
            task, future = pending.popleft()
            results = future.result()
            for job, (arrays, files) in zip(task, results):
                if client is not None and out_dir is not None:
                    for name, data in files.items():
                        _write_file(out_dir, name, data)
                    files = list(files)
                yield job, arrays, files
    finally:
        finish()


def _options(dtype, arrays, picture_format, alpha, threads):
    return {"dtype": _dtype_name(dtype), "arrays": bool(arrays),
            "format": _check_format(picture_format), "alpha": bool(alpha),
            "threads": _check_threads(threads)}


def _check_bmp(options, maps_of_jobs):
    if options["format"] == "bmp" and (options["alpha"] or any(m != ("lit",) for m in maps_of_jobs)):
        raise ValueError("a BMP picture holds only the lit colour; ask for maps and alpha with "
                         "picture_format 'png' or 'exr'")


def _manifest_text(entries):
    return json.dumps({"jobs": entries}, indent=2) + "\n"


def images(jobs, out_dir=None, *, size=None, maps=("lit",), seed=0, dtype="uint8", arrays=True,
           picture_format="png", alpha=False, client=None, threads=None, images_per_task=None,
           in_flight=None):
    """Draws jobs and yields a :class:`Result` for each, in the order of the
    jobs, as the results come: arrays by map name as :meth:`Texture.render`
    gives them (dtype uint8, uint16 or float32; the lit map RGBA), unless
    arrays=False, and with out_dir the picture files too (NAME.png and its
    maps beside it, NAME-normal.png ...; picture_format "png", "bmp" or
    "exr" in half floats; alpha=True puts the alpha map in the lit PNG), and
    at the end manifest.json (written whole, once every file is in place; a
    batch stopped early leaves none).

    A job is a dict: {"texture": Texture, "seed": 0, "size": (w, h) or one
    number, "maps": ("lit", ...), "label": anything JSON can hold, "name":
    the files' name (by default job-0001 ...)}, the keys left out taken
    from size, maps and seed of the call; or a tuple (texture, size, maps,
    seed). The seed moves the pattern as Texture.apply_seed does.

    Each image is drawn on one thread and as many at once as this machine
    has cores, or with client (a dask.distributed.Client) as its workers
    have threads; threads=N draws each image on N threads (0: every core)
    and that many fewer at once. images_per_task sets how many images go in
    one task (by default enough tasks to keep every core busy), in_flight
    how many tasks are drawn or wait at once (by default 4 a core): it
    bounds the memory the results take before they are taken."""
    options = _options(dtype, arrays, picture_format, alpha, threads)
    if not options["arrays"] and out_dir is None:
        raise ValueError("with arrays=False, give out_dir for the files: there is nothing else "
                         "to draw")
    snapshots = {}
    try:
        checked = _jobs(jobs, None if size is None else _check_size(size), _check_maps(maps),
                        _check_seed(seed), snapshots)
        if out_dir is not None:
            _check_bmp(options, [job.maps for job in checked])
    except BaseException:
        for _original, copy in snapshots.values():
            copy.close()
        raise
    return _results(checked, out_dir, options, client, images_per_task, in_flight, snapshots)


def _results(checked, out_dir, options, client, images_per_task, in_flight, snapshots):
    try:
        if out_dir is not None:
            out_dir = os.fspath(out_dir)
            os.makedirs(out_dir, exist_ok=True)
            # A manifest left from an earlier run would stand for this one
            # while its files are written: it goes first, the new one last.
            _qx32100.remove_manifest(out_dir)
        entries = []
        for job, arrays, files in _run(checked, len(checked), options, out_dir, client,
                                       images_per_task, in_flight):
            result = Result(job.index, job.name, job.label, job.seed, job.size, job.maps, arrays,
                            files)
            if out_dir is not None:
                entries.append(result.entry())
            yield result
        if out_dir is not None:
            _qx32100.write_manifest(out_dir, _manifest_text(entries))
    finally:
        for _original, copy in snapshots.values():
            copy.close()


def render_many(jobs, out_dir, client=None, picture_format="png", *, size=None, maps=("lit",),
                seed=0, alpha=False, threads=None, images_per_task=None, in_flight=None):
    """Draws each job into out_dir as :func:`images` does with arrays=False
    (job-0001.png, its maps beside it, or the job's name), with
    manifest.json; answers the manifest's jobs: dicts with index, name,
    label (when given), seed, size, maps and files."""
    if out_dir is None:
        raise TypeError("render_many writes files: give out_dir (images() answers arrays)")
    results = images(jobs, out_dir, size=size, maps=maps, seed=seed, arrays=False,
                     picture_format=picture_format, alpha=alpha, client=client, threads=threads,
                     images_per_task=images_per_task, in_flight=in_flight)
    return [result.entry() for result in results]


def render_variations(texture, count, out_dir, seed=1, size=(512, 512), maps=("lit",),
                      settings=None, client=None, picture_format="png", input=None, *,
                      alpha=False, threads=None, images_per_task=None, in_flight=None):
    """Writes count variations of texture into out_dir, the same files as
    ``qxtex vary`` writes for the same inputs: variation-0001.nxo and
    variation-0001.png (with the maps asked for beside it:
    variation-0001-normal.png ...; picture_format "png", "bmp" or "exr"; with
    alpha=True the lit PNG carries the alpha map as ``vary --alpha``) for
    seeds seed, seed + 1, ..., and manifest.json. settings maps attribute
    names ("Turbulence" for layer 0, "layers[1].Turbulence", "bump.Scale",
    "lights[0].Diffuse", or an axis group such as "Translate") to (low,
    high) ranges drawn from each seed. input is how the manifest names the
    texture (by default what it was read from: "preset:marble", a file).
    With client (a dask.distributed.Client) the pictures are drawn on its
    workers; threads, images_per_task and in_flight as for :func:`images`.
    Answers the manifest's variations: dicts with index, seed, settings,
    texture, picture and, with maps, the map files by name."""
    if not isinstance(texture, Texture):
        raise TypeError(f"texture is a qx32100.Texture, not {type(texture).__name__}")
    count = _whole(count, "count", 1, 1000000)
    seed = _check_seed(seed, count)
    size = _check_size(size)
    maps = _check_maps(maps)
    options = _options("uint8", False, picture_format, alpha, threads)
    _check_bmp(options, [maps])
    ranges = []
    if settings is not None and not hasattr(settings, "items"):
        raise TypeError(f"settings maps names to (low, high), not {type(settings).__name__}")
    for key, span in dict(settings or {}).items():
        if not isinstance(key, str):
            raise TypeError(f"settings: a setting is named by a str, not {type(key).__name__}")
        try:
            low, high = span
            ranges.append((key, float(low), float(high)))
        except (TypeError, ValueError):
            raise TypeError(f"the range of '{key}' is two numbers (low, high)") from None
    if input is None:
        input = texture._handle.source
    plan = _qx32100._VariationPlan(texture._handle, count, seed, size[0], size[1],
                                   options["format"], list(maps), ranges, str(input),
                                   alpha=options["alpha"])
    out_dir = os.fspath(out_dir)
    os.makedirs(out_dir, exist_ok=True)
    # A manifest left from an earlier run would stand for this one while it
    # is being written: it goes first, and the new one comes last.
    _qx32100.remove_manifest(out_dir)
    entries = []

    def variations():
        # Made as the tasks ask for them: a window of textures at a time.
        for i in range(1, count + 1):
            entry_text, handle = plan.variation(i)
            entry = json.loads(entry_text)
            variant = Texture(handle)
            variant.save(os.path.join(out_dir, entry["texture"]))
            entries.append(entry)
            name = os.path.splitext(entry["picture"])[0]
            yield _Job(i, variant, 0, size, maps, name, None)

    for job, _arrays, _files in _run(variations(), count, options, out_dir, client,
                                     images_per_task, in_flight, shared=False):
        job.texture.close()
    plan.write_manifest(out_dir)
    return entries
