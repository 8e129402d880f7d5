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
import os
import tempfile

from . import Texture, _qx32100

__all__ = ["render_variations", "render_many"]

_PICTURE = "Picture File"


def _variation_name(index, prefix="variation"):
    return f"{prefix}-{index:04d}"


def _check_maps(maps):
    if isinstance(maps, str):
        maps = (maps,)
    maps = list(maps)
    for name in maps:
        if name not in ("lit", "albedo", "alpha", "normal", "height"):
            raise ValueError(f"'{name}' is no map; the maps are lit, albedo, alpha, normal and height")
    return maps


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
        path = name if os.path.isabs(name) else os.path.join(folder, name)
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            data = None
        out.append((where, index, os.path.splitext(name)[1][:8], data))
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


def _draw_setting(texture, j, key, span, seed):
    """Draws setting j (key "NAME" for layer 0, or "layers[N].NAME",
    "bump.NAME", "global.NAME", "lighting.NAME", "lights[N].NAME") in
    low..high from the seed, as ``qxtex vary --set`` draws it."""
    where, index, name = "layer", 0, key
    if "." in key:
        head, name = key.split(".", 1)
        if head.startswith("layers[") and head.endswith("]"):
            where, index = "layer", int(head[7:-1])
        elif head.startswith("lights[") and head.endswith("]"):
            where, index = "light", int(head[7:-1]) + 1
        elif head in ("bump", "global", "lighting"):
            where = head
        else:
            raise KeyError(f"'{head}' is no place; give layers[N], bump, global, lighting or lights[N]")
    low, high = span
    current = texture._handle.get_attr(where, index, name)
    if isinstance(current, bool) or not isinstance(current, (int, float)):
        raise TypeError(f"'{key}' is no number; variations draw numbers")
    if low > high:
        raise ValueError(f"the range {low}..{high} of '{key}' is empty")
    if isinstance(current, int):
        count = int(high) - int(low) + 1
        value = int(low) + _qx32100.seed_draws(seed, _qx32100.SETTING_PURPOSE + j, 1, "next")[0] % count
    else:
        unit = _qx32100.seed_draws(seed, _qx32100.SETTING_PURPOSE + j, 1, "unit")[0]
        value = low + (high - low) * unit
        value = high if value > high else value
    texture._handle.set_attr(where, index, name, value)
    return value


def render_variations(texture, count, out_dir, seed=0, size=(512, 512), maps=("lit",),
                      settings=None, client=None, picture_format="png"):
    """Writes count variations of texture into out_dir, as ``qxtex vary``
    does: variation-0001.nxo and variation-0001.png (with the maps asked
    for beside it: variation-0001-normal.png ...) for seeds seed, seed + 1,
    ..., and manifest.json. settings maps attribute names ("Turbulence" for
    layer 0, "layers[1].Turbulence", "bump.Scale", "lights[0].Diffuse") to
    (low, high) ranges drawn from each seed. With client (a
    dask.distributed.Client) the pictures are drawn on its workers. Answers
    the manifest's variations: dicts with index, seed, settings, texture,
    picture and files."""
    if not isinstance(count, int) or count < 1:
        raise ValueError("count must be 1 or more")
    if seed < 0 or seed + count - 1 > 2**64 - 1:
        raise ValueError("the seeds of the variations must lie in 0..2**64-1")
    size = _check_size(size)
    maps = _check_maps(maps)
    settings = dict(settings or {})
    os.makedirs(out_dir, exist_ok=True)
    manifest_path = os.path.join(out_dir, "manifest.json")
    if os.path.exists(manifest_path):
        os.unlink(manifest_path)
    entries, payloads = [], []
    for i in range(1, count + 1):
        s = seed + i - 1
        name = _variation_name(i)
        with texture.copy() as variant:
            drawn = {key: _draw_setting(variant, j, key, span, s)
                     for j, (key, span) in enumerate(settings.items())}
            variant.apply_seed(s)
            variant.save(os.path.join(out_dir, name + ".nxo"))
            payloads.append(_payload(variant, name, size, maps, picture_format))
        entries.append({"index": i, "seed": s, "settings": drawn, "texture": name + ".nxo",
                        "picture": name + "." + picture_format})
    for entry, files in zip(entries, _run(payloads, out_dir, client)):
        entry["files"] = [entry["texture"]] + files
    manifest = {
        "inputs": {"count": count, "seed": seed, "size": f"{size[0]}x{size[1]}",
                   "format": picture_format, "maps": maps,
                   "set": [{"name": k, "low": v[0], "high": v[1]} for k, v in settings.items()]},
        "variations": entries,
    }
    with open(manifest_path, "w") as f:
        f.write(json.dumps(manifest, indent=2) + "\n")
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
