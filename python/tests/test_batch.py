"""Batches: the variations are those of qxtex vary, byte for byte, and a
Dask cluster of two worker processes writes the same files as this process."""

import json

import pytest

import qx32100
from qx32100 import Texture, batch


def files_of(folder):
    return {p.name: p.read_bytes() for p in sorted(folder.iterdir())}


def test_variations_are_those_of_qxtex_vary(tmp_path, qxtex):
    qxtex("vary", "preset:marble", "--count", 3, "--seed", 11, "--size", "40x24", "--layer", 0,
          "--set", "Turbulence=0.1..0.9", "-o", tmp_path / "cli", "-q")
    with Texture.preset("marble") as texture:
        entries = batch.render_variations(texture, 3, tmp_path / "py", seed=11, size=(40, 24),
                                          settings={"Turbulence": (0.1, 0.9)})
    cli, py = files_of(tmp_path / "cli"), files_of(tmp_path / "py")
    assert set(cli) == set(py)
    for name in cli:
        if name != "manifest.json":
            assert cli[name] == py[name], name
    want = json.loads(cli["manifest.json"])["variations"]
    assert [e["seed"] for e in entries] == [e["seed"] for e in want] == [11, 12, 13]
    assert [e["settings"] for e in entries] == [e["settings"] for e in want]
    assert entries[0]["files"] == ["variation-0001.nxo", "variation-0001.png"]
    assert json.loads(py["manifest.json"])["variations"] == entries


def test_jobs_are_qxtex_render_with_their_seed_and_maps(tmp_path, qxtex):
    (tmp_path / "cli").mkdir()
    qxtex("render", "preset:framed-picture", "-o", tmp_path / "cli" / "job-0001.png", "--size",
          "32x24", "--seed", 5, "--maps", "normal,height", "-q")
    with Texture.preset("framed-picture") as texture:
        entries = batch.render_many([(texture, (32, 24), ("lit", "normal", "height"), 5)],
                                    tmp_path / "py")
    assert entries[0]["files"] == ["job-0001-height.png", "job-0001-normal.png", "job-0001.png"]
    py = files_of(tmp_path / "py")
    assert all(py[name] == data for name, data in files_of(tmp_path / "cli").items())


def test_errors_of_batches(tmp_path):
    with Texture.preset("marble") as texture:
        for kwargs, error in [({"count": 0}, ValueError), ({"size": (0, 4)}, ValueError),
                              ({"size": 5}, TypeError), ({"maps": ("shiny",)}, ValueError),
                              ({"settings": {"Layer Name": (0, 1)}}, TypeError),
                              ({"settings": {"No Such": (0, 1)}}, KeyError)]:
            args = {"count": 1, **kwargs}
            with pytest.raises(error):
                batch.render_variations(texture, out_dir=tmp_path / "x", **args)
        with pytest.raises(TypeError):
            batch.render_many([("marble", (8, 8), ("lit",), 0)], tmp_path / "x")


@pytest.fixture(scope="module")
def client():
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None, silence_logs=40) as cluster:
        with distributed.Client(cluster) as client:
            yield client


def test_dask_workers_write_the_same_files_as_this_process(tmp_path, client, picture_texture):
    with Texture.preset("framed-picture") as framed:
        jobs = [(framed, (32, 24), ("lit", "normal", "height"), 5),
                (picture_texture, (30, 20), ("lit",), 0),
                (picture_texture, (30, 20), ("lit", "albedo"), 9)]
        local = batch.render_many(jobs, tmp_path / "local")
        remote = batch.render_many(jobs, tmp_path / "dask", client=client)
        assert local == remote
        assert files_of(tmp_path / "local") == files_of(tmp_path / "dask")
        assert local[0]["files"] == ["job-0001-height.png", "job-0001-normal.png", "job-0001.png"]
        for folder in ("local", "dask"):
            batch.render_variations(framed, 2, tmp_path / f"v-{folder}", seed=3, size=(16, 16),
                                    client=client if folder == "dask" else None)
        assert files_of(tmp_path / "v-local") == files_of(tmp_path / "v-dask")
