"""Batches: the variations are those of qxtex vary, byte for byte, and a
Dask cluster of two worker processes writes the same files as this process."""

import json

import numpy as np
import pytest

import qx32100
from qx32100 import Texture, batch


def files_of(folder):
    return {p.name: p.read_bytes() for p in sorted(folder.iterdir())}


@pytest.mark.parametrize("cli_args, py_args", [
    # The defaults: seeds from 1, 512 x 512 is too big for a test, so a size.
    (["--size", "20x12"], {"size": (20, 12)}),
    (["--seed", 11, "--size", "40x24", "--layer", 0, "--set", "Turbulence=0.1..0.9"],
     {"seed": 11, "size": (40, 24), "settings": {"Turbulence": (0.1, 0.9)}}),
    # An axis group, a whole-number setting and maps beside the pictures.
    (["--seed", 4, "--size", "16", "--layer", 0, "--set", "Translate=-2..2", "--set",
      "kind=Clouds..Marble", "--maps", "normal,height"],
     {"seed": 4, "size": (16, 16), "maps": ("lit", "normal", "height"),
      "settings": {"layers[0].Translate": (-2, 2), "kind": (2, 3)}}),
    (["--size", "8", "--format", "bmp", "--bump", "--set", "Scale=0.5..2"],
     {"size": (8, 8), "picture_format": "bmp", "settings": {"bump.Scale": (0.5, 2)}}),
])
def test_variations_are_those_of_qxtex_vary(tmp_path, qxtex, cli_args, py_args):
    """The same inputs give the same files as qxtex vary, manifest included."""
    qxtex("vary", "preset:marble", "--count", 3, *cli_args, "-o", tmp_path / "cli", "-q")
    with Texture.preset("marble") as texture:
        entries = batch.render_variations(texture, 3, tmp_path / "py", **py_args)
    cli, py = files_of(tmp_path / "cli"), files_of(tmp_path / "py")
    assert sorted(cli) == sorted(py)
    for name in cli:
        assert cli[name] == py[name], name
    assert json.loads(py["manifest.json"])["variations"] == entries
    assert [e["seed"] for e in entries] == [py_args.get("seed", 1) + i for i in range(3)]


def test_variations_of_several_places_name_each_setting_by_its_path(tmp_path):
    with Texture.preset("marble") as texture:
        entries = batch.render_variations(texture, 2, tmp_path, size=(8, 8), input="marble",
                                          settings={"Turbulence": (0.1, 0.9),
                                                    "lights[0].Diffuse": (0.2, 0.4)})
    manifest = json.loads((tmp_path / "manifest.json").read_text())
    assert manifest["inputs"]["input"] == "marble"
    assert "place" not in manifest["inputs"]
    assert [s["name"] for s in manifest["inputs"]["set"]] == ["layers[0].Turbulence",
                                                              "lights[0].Diffuse"]
    assert all(set(e["settings"]) == {"layers[0].Turbulence", "lights[0].Diffuse"}
               for e in entries)
    assert all(0.2 <= e["settings"]["lights[0].Diffuse"] <= 0.4 for e in entries)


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


def test_a_picture_named_without_a_dot_travels_as_the_file_drawn(tmp_path, qxtex):
    """The library opens "stone" as "stone.BMP": that file's bytes go with the job."""
    qxtex("render", "preset:checkers", "-o", tmp_path / "stone.BMP", "--size", "6x4", "-q")
    recipe = {"layers": [{"kind": "Image Map", "Picture File": "stone",
                          "Picture Mapping Mode": "Tile Image"}], "lights": [{"state": "off"}]}
    (tmp_path / "stone.json").write_text(json.dumps(recipe))
    with Texture.load(tmp_path / "stone.json") as texture:
        assert texture._handle.resolve_picture_name("stone") == str(tmp_path / "stone.BMP")
        want = texture.render(24, 16)
        batch.render_many([(texture, (24, 16), ("lit",), 0)], tmp_path / "out")
    from PIL import Image
    with Image.open(tmp_path / "out" / "job-0001.png") as got:
        assert (np.asarray(got.convert("RGB")) == want[:, :, :3]).all()
    assert want[:, :, :3].max() > 0


def test_errors_of_batches(tmp_path):
    with Texture.preset("marble") as texture:
        for kwargs, error in [({"count": 0}, ValueError), ({"size": (0, 4)}, ValueError),
                              ({"size": 5}, TypeError), ({"maps": ("shiny",)}, ValueError),
                              ({"settings": {"Layer Name": (0, 1)}}, TypeError),
                              ({"settings": {"No Such": (0, 1)}}, KeyError),
                              ({"settings": {"layers[3].Turbulence": (0, 1)}}, KeyError),
                              ({"settings": {"shelf[0].Turbulence": (0, 1)}}, KeyError),
                              ({"settings": {"Turbulence": (1, 0)}}, ValueError),
                              ({"settings": {"kind": (1.5, 3)}}, ValueError),
                              ({"picture_format": "exr"}, ValueError),
                              ({"seed": -1}, ValueError)]:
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
