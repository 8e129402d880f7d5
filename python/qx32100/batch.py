"""Many pictures at once: variations of one texture, or a list of jobs,
drawn on every core of this machine or on the workers of a Dask cluster.

A job travels as data: the texture's data block, the bytes of the pictures
its layers name, the size and the maps. A worker draws it into a folder of
its own and answers the encoded files as bytes, which the caller writes into
``out_dir``; workers need no shared disk, and the same jobs give the same
bytes wherever they run. With a cluster elsewhere::

    from dask.distributed import Client
    client = Client("tcp://scheduler.example:8786")   # its scheduler's address
    qx32100.batch.render_variations(texture, 100, "out", client=client)

The workers need the qx32100 package installed.
"""

from __future__ import annotations

import json
import operator
import os
import tempfile

from . import MAPS, Texture, _qx32100

__all__ = ["render_variations", "render_many"]

_PICTURE = "Picture File"


def _variation_name(index, prefix="variation"):
    return f"{prefix}-{index:04d}"


def _check_maps(maps):
    if isinstance(maps, str):
        maps = (maps,)
    maps = list(maps)
    for name in maps:
        if name not in MAPS:
            raise ValueError(f"'{name}' is no map; the maps are {_map_names()}")
    return maps


def _map_names():
    names = list(MAPS)
    return ", ".join(names[:-1]) + " and " + names[-1]


def _check_size(size):
    try:
        width, height = size
    except (TypeError, ValueError):
        raise TypeError("size is (width, height)") from None
    if not all(isinstance(v, int) for v in (width, height)):
        raise TypeError("size is two integers (width, height)")
    if not (1 <= width <= 32767 and 1 <= height <= 32767):
        raise ValueError(f"the size {width} x {height} is outside 1..32767 on a side")
    return width, height


def _pictures(texture):
    """The pictures the texture's layers and bump layer name: a list of
    (where, index, bytes or None when the file cannot be read)."""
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


def _payload(texture, name, size, maps, picture_format):
    return {
        "name": name,
        "block": texture.to_block(),
        "pictures": _pictures(texture),
        "size": size,
        "maps": maps,
        "format": picture_format,
    }


def _render_job(payload, threads=0):
    """Draws one job in a folder of its own; answers {file name: bytes}.
    Runs on a Dask worker or in this process."""
    with tempfile.TemporaryDirectory(prefix="qx32100-") as tmp:
        with Texture.from_block(payload["block"]) as texture:
            for k, (where, index, ext, data) in enumerate(payload["pictures"]):
                # The picture goes under a name of this folder; a picture that
                # the caller could not read stays missing here too.
                path = os.path.join(tmp, f"picture-{k}{ext}")
                if data is not None:
                    with open(path, "wb") as f:
                        f.write(data)
                texture._handle.set_attr(where, index, _PICTURE, path)
            out = os.path.join(tmp, "out")
            os.mkdir(out)
            picture = os.path.join(out, payload["name"] + "." + payload["format"])
            width, height = payload["size"]
            texture._handle.write_picture(picture, width, height, threads, payload["maps"])
        files = {}
        for entry in sorted(os.listdir(out)):
            with open(os.path.join(out, entry), "rb") as f:
                files[entry] = f.read()
        return files


def _run(payloads, out_dir, client):
    """Runs the jobs, writes their files into out_dir; answers the files of
    each job in order."""
    results = [None] * len(payloads)
    if client is None:
        for i, payload in enumerate(payloads):
            results[i] = _write(out_dir, _render_job(payload))
        return results
    from dask.distributed import as_completed

    futures = client.map(_render_job, payloads, pure=False)
    index = {f.key: i for i, f in enumerate(futures)}
    for future in as_completed(futures):
        results[index[future.key]] = _write(out_dir, future.result())
    return results


def _write(out_dir, files):
    for name, data in files.items():
        if os.sep in name or name.startswith("."):
            raise ValueError(f"a worker answered the file name '{name}'")
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
    return sorted(files)


def _check_seed(seed, count):
    """The first seed as an int (NumPy's integers too)."""
    if isinstance(seed, bool):
        raise TypeError("seed is a whole number")
    try:
        seed = operator.index(seed)
    except TypeError:
        raise TypeError("seed is a whole number") from None
    if seed < 0 or seed + count - 1 > 2**64 - 1:
        raise ValueError("the seeds of the variations must lie in 0..2**64-1")
    return seed


def render_variations(texture, count, out_dir, seed=1, size=(512, 512), maps=("lit",),
                      settings=None, client=None, picture_format="png", input=None):
    """Writes count variations of texture into out_dir, the same files as
    ``qxtex vary`` writes for the same inputs: variation-0001.nxo and
    variation-0001.png (with the maps asked for beside it:
    variation-0001-normal.png ...) for seeds seed, seed + 1, ..., and
    manifest.json. settings maps attribute names ("Turbulence" for layer 0,
    "layers[1].Turbulence", "bump.Scale", "lights[0].Diffuse", or an axis
    group such as "Translate") to (low, high) ranges drawn from each seed.
    input is how the manifest names the texture (by default what it was read
    from: "preset:marble", a file). With client (a dask.distributed.Client)
    the pictures are drawn on its workers. Answers the manifest's
    variations: dicts with index, seed, settings, texture, picture and, with
    maps, the map files by name."""
    if isinstance(count, bool) or not isinstance(count, int) or count < 1:
        raise ValueError("count must be 1 or more")
    seed = _check_seed(seed, count)
    size = _check_size(size)
    maps = _check_maps(maps)
    ranges = []
    for key, span in dict(settings or {}).items():
        try:
            low, high = span
        except (TypeError, ValueError):
            raise TypeError(f"the range of '{key}' is (low, high)") from None
        ranges.append((str(key), float(low), float(high)))
    if input is None:
        input = texture._handle.source
    plan = _qx32100._VariationPlan(texture._handle, count, seed, size[0], size[1], picture_format,
                                   maps, ranges, str(input))
    os.makedirs(out_dir, exist_ok=True)
    manifest_path = os.path.join(out_dir, "manifest.json")
    # A manifest left from an earlier run would stand for this one while it
    # is being written: it goes first, and the new one comes last.
    if os.path.lexists(manifest_path):
        os.unlink(manifest_path)
    entries, payloads = [], []
    for i in range(1, count + 1):
        entry_text, handle = plan.variation(i)
        entry = json.loads(entry_text)
        with Texture(handle) as variant:
            variant.save(os.path.join(out_dir, entry["texture"]))
            name = os.path.splitext(entry["picture"])[0]
            payloads.append(_payload(variant, name, size, maps, picture_format))
        entries.append(entry)
    _run(payloads, out_dir, client)
    plan.write_manifest(manifest_path)
    return entries


def render_many(jobs, out_dir, client=None, picture_format="png"):
    """Draws each job (texture, (width, height), maps, seed) into out_dir as
    job-0001.png (and its maps beside it), with manifest.json; the seed
    moves the pattern as Texture.apply_seed does. With client (a
    dask.distributed.Client) the pictures are drawn on its workers. Answers
    the manifest's jobs: dicts with index, seed, size and files."""
    os.makedirs(out_dir, exist_ok=True)
    entries, payloads = [], []
    for i, job in enumerate(jobs, 1):
        try:
            texture, size, maps, seed = job
        except (TypeError, ValueError):
            raise TypeError("a job is (texture, (width, height), maps, seed)") from None
        if not isinstance(texture, Texture):
            raise TypeError(f"job {i}: the texture is a qx32100.Texture, not {type(texture).__name__}")
        size, maps = _check_size(size), _check_maps(maps)
        name = _variation_name(i, "job")
        with texture.copy() as variant:
            variant.apply_seed(seed)
            payloads.append(_payload(variant, name, size, maps, picture_format))
        entries.append({"index": i, "seed": seed, "size": f"{size[0]}x{size[1]}", "maps": maps})
    for entry, files in zip(entries, _run(payloads, out_dir, client)):
        entry["files"] = files
    with open(os.path.join(out_dir, "manifest.json"), "w") as f:
        f.write(json.dumps({"jobs": entries}, indent=2) + "\n")
    return entries
