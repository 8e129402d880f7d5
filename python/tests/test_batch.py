"""Batches: the variations are those of qxtex vary, byte for byte; results
come as arrays equal to render()'s, in job order, with the files and a
manifest written whole; every wrong argument is named in Python's words;
and a Dask cluster (a LocalCluster, and a scheduler and two workers started
as commands of their own) gives the same bytes as this process."""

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
    # EXR pictures and maps, alpha in the lit PNG; NumPy's integers for numbers.
    (["--seed", 3, "--size", "12x8", "--format", "exr", "--maps", "normal"],
     {"seed": np.int64(3), "size": (np.int64(12), 8), "picture_format": "exr",
      "maps": ("lit", "normal")}),
    (["--size", "10", "--alpha", "--maps", "height"],
     {"size": 10, "alpha": True, "maps": ("lit", "height"), "threads": 2}),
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
                              ({"size": "5"}, TypeError), ({"maps": ("shiny",)}, ValueError),
                              ({"settings": {"Layer Name": (0, 1)}}, TypeError),
                              ({"settings": {"No Such": (0, 1)}}, KeyError),
                              ({"settings": {"layers[3].Turbulence": (0, 1)}}, KeyError),
                              ({"settings": {"shelf[0].Turbulence": (0, 1)}}, KeyError),
                              ({"settings": {"Turbulence": (1, 0)}}, ValueError),
                              ({"settings": {"kind": (1.5, 3)}}, ValueError),
                              ({"picture_format": "jpg"}, ValueError),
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
                                  dashboard_address=":0", silence_logs=40) as cluster:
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


# -- results as arrays, jobs as dicts ---------------------------------------

def data_set_jobs(textures, seeds, **extra):
    return [{"texture": t, "seed": s, "label": {"preset": n, "seed": s}, "name": f"{n}-{s}", **extra}
            for n, t in textures.items() for s in seeds]


@pytest.fixture
def presets():
    textures = {n: Texture.preset(n) for n in ("marble", "framed-picture", "cellular-stone")}
    yield textures
    for t in textures.values():
        t.close()


def test_images_are_render_in_job_order_lazily(presets):
    """Each result is render() of its job, in job order, whatever the tasks,
    the threads an image and the window in flight; NumPy's integers and
    dtypes are taken for numbers and dtypes."""
    jobs = data_set_jobs(presets, [np.int64(0), np.uint32(5), 2**64 - 1])
    want = [presets[j["label"]["preset"]].render(20, 12, seed=int(j["seed"]), dtype="float32",
                                                 maps=("lit", "normal")) for j in jobs]
    for options in [{}, {"threads": 2, "images_per_task": 4, "in_flight": 1},
                    {"threads": 0, "images_per_task": np.int16(2)}]:
        results = batch.images(jobs, size=(np.int64(20), 12), maps=("lit", "normal"),
                               dtype=np.float32, **options)
        assert iter(results) is results  # a generator: drawn as it is taken
        got = list(results)
        assert [r.index for r in got] == list(range(1, len(jobs) + 1))
        assert [r.name for r in got] == [j["name"] for j in jobs]
        assert [r.seed for r in got] == [int(j["seed"]) for j in jobs]
        for r, w in zip(got, want):
            assert r.files == []
            assert r.array is r.arrays["lit"]
            for name in ("lit", "normal"):
                assert r.arrays[name].dtype == np.float32
                assert np.array_equal(r.arrays[name], w[name]), (r.name, name)


def test_a_batch_keeps_its_own_copy_of_each_texture(presets):
    marble = presets["marble"]
    want = marble.render(16, 16, seed=4)
    results = batch.images([{"texture": marble, "seed": 4}] * 3, size=16, in_flight=1)
    marble.layers[0]["Turbulence"] = 0.05  # after the batch was made, before it is drawn
    assert all(np.array_equal(r.array, want) for r in results)


def test_images_with_files_write_them_and_the_manifest_last(tmp_path, presets):
    jobs = data_set_jobs(presets, [1, 2])
    jobs[0]["label"] = np.array([np.int64(3), 4])  # NumPy's values in labels too
    results = batch.images(jobs, tmp_path, size=(24, 16), maps=("lit", "height"), alpha=True)
    first = next(results)
    assert first.files == ["marble-1.png", "marble-1-height.png"]
    assert not (tmp_path / "manifest.json").exists()  # not before every file is there
    rest = list(results)
    manifest = json.loads((tmp_path / "manifest.json").read_text())
    assert [e["name"] for e in manifest["jobs"]] == [j["name"] for j in jobs]
    assert manifest["jobs"][0]["label"] == [3, 4]
    assert manifest["jobs"][1] == {"index": 2, "name": "marble-2",
                                   "label": {"preset": "marble", "seed": 2}, "seed": 2,
                                   "size": "24x16", "maps": ["lit", "height"],
                                   "files": ["marble-2-height.png", "marble-2.png"]}
    from conftest import read_png
    for r in [first, *rest]:
        picture = read_png(tmp_path / f"{r.name}.png")
        assert picture.shape == (16, 24, 4)  # alpha=True: RGBA as render() gives it
        assert np.array_equal(picture, r.arrays["lit"])


def test_exr_pictures_of_jobs_are_those_of_qxtex_render(tmp_path, qxtex):
    (tmp_path / "cli").mkdir()
    qxtex("render", "preset:cellular-stone", "-o", tmp_path / "cli" / "job-0001.exr", "--size",
          "16x8", "--seed", 2, "--maps", "albedo", "-q")
    with Texture.preset("cellular-stone") as texture:
        entries = batch.render_many([{"texture": texture, "seed": np.uint64(2)}], tmp_path / "py",
                                    size=(16, 8), maps=["lit", "albedo"], picture_format="exr")
    assert entries[0]["files"] == ["job-0001-albedo.exr", "job-0001.exr"]
    py = files_of(tmp_path / "py")
    assert all(py[name] == data for name, data in files_of(tmp_path / "cli").items())


def test_a_batch_stopped_or_refused_leaves_no_manifest(tmp_path, presets):
    """The manifest is written whole, once, at the end: a run stopped early
    leaves none (the earlier run's gone first), a label JSON cannot hold is
    refused before anything is drawn, and a manifest that cannot be written
    leaves neither a part of one nor its temporary."""
    (tmp_path / "manifest.json").write_text("an earlier run's")
    results = batch.images(data_set_jobs(presets, [1, 2, 3]), tmp_path, size=8, in_flight=1)
    next(results)
    results.close()
    assert not (tmp_path / "manifest.json").exists()

    fresh = tmp_path / "fresh"
    with pytest.raises(TypeError, match="job 2: the label"):
        batch.render_many([{"texture": presets["marble"]},
                           {"texture": presets["marble"], "label": object()}], fresh, size=8)
    assert not fresh.exists()
    with pytest.raises(TypeError, match="the seeds? must|whole number"):
        batch.render_variations(presets["marble"], 2, fresh, seed=np.float64(3), size=8)
    assert not fresh.exists()

    # A manifest that cannot be taken away is found before anything is drawn.
    (tmp_path / "blocked").mkdir()
    (tmp_path / "blocked" / "manifest.json").mkdir()
    with pytest.raises(ValueError, match="manifest.json: cannot remove"):
        batch.render_variations(presets["marble"], 2, tmp_path / "blocked", seed=np.int64(3),
                                size=8)
    assert [p.name for p in (tmp_path / "blocked").iterdir()] == ["manifest.json"]


def test_a_manifest_that_does_not_fit_is_not_written_at_all(tmp_path):
    """A disk that fills (here the file-size limit) while the manifest is
    written leaves the pictures and no manifest, nor its temporary."""
    import subprocess
    import sys
    import textwrap
    script = textwrap.dedent(f"""
        import resource, signal, sys
        import qx32100
        from qx32100 import batch
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (3584, 3584))
        with qx32100.Texture.preset("marble") as t:
            jobs = [{{"texture": t, "seed": s, "label": "a label " * 4}} for s in range(60)]
            try:
                batch.render_many(jobs, {str(tmp_path)!r}, size=1)
            except ValueError as e:
                print(e)
                sys.exit(3)
        """)
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         env=dict(__import__("os").environ, PYTHONPATH=":".join(sys.path)))
    assert run.returncode == 3, run.stderr
    assert "manifest.json: cannot write: File too large" in run.stdout
    names = sorted(p.name for p in tmp_path.iterdir())
    assert names == [f"job-{i:04d}.png" for i in range(1, 61)]


# -- every wrong argument in Python's words ---------------------------------

M = Texture.preset("marble")  # closed at the end of the module (teardown_module)


def teardown_module():
    M.close()


WRONG_ARGUMENTS = [
    # What render() takes: numbers, dtypes, maps, seeds.
    (lambda: M.render(8, 8, seed=-1), ValueError, r"seed -1 is outside 0\.\.18446744073709551615"),
    (lambda: M.render(8, 8, seed=2**64), ValueError, "seed"),
    (lambda: M.render(8, 8, seed=1.5), TypeError, "seed is a whole number, not float"),
    (lambda: M.render(8.0, 8), TypeError, "width is a whole number"),
    (lambda: M.render(8, 8, threads="all"), TypeError, "threads"),
    (lambda: M.render(8, 8, dtype=np.int32), ValueError, "'uint8', 'uint16' and 'float32'"),
    (lambda: M.render(8, 8, dtype=3.5), TypeError, "'uint8', 'uint16' and 'float32'"),
    (lambda: M.render(8, 8, progress=5), TypeError, "callable"),
    (lambda: M.apply_seed(-3), ValueError, "seed"),
    (lambda: M.layers["0"], TypeError, "layer index is a whole number"),
    (lambda: M.layers[0].insert_pin("half", (1, 0, 0)), TypeError, "location is a number"),
    (lambda: Texture.preset(3), TypeError, "'marble'"),
    (lambda: M.layers[0][3], TypeError, "named by a str"),
    (lambda: M.bump.__setitem__(None, 1), TypeError, "named by a str"),
    (lambda: M.to_recipe(full="yes"), TypeError, "True or False"),
    (lambda: Texture.from_block(3), TypeError, "bytes"),
    (lambda: Texture.from_block(M.to_block(), picture_folder=3), TypeError, "folder"),
    (lambda: M.layers[0].modify_pin(1.5), TypeError, "pin is a whole number"),
    # What the batches take.
    (lambda: list(batch.images([(M, 8, "lit", 0)], picture_format="jpg")), ValueError,
     "'png', 'bmp' and 'exr'"),
    (lambda: batch.render_variations(M, 1, "/nonexistent", picture_format="jpg"), ValueError,
     "'png', 'bmp' and 'exr'"),
    (lambda: batch.images([{"texture": M, "sead": 1}], size=8), KeyError,
     "'sead' is no key of a job; the keys are 'texture', 'seed'"),
    (lambda: batch.images([{"seed": 1}], size=8), KeyError, "texture"),
    (lambda: batch.images([{"texture": "marble"}], size=8), TypeError, "qx32100.Texture"),
    (lambda: batch.images([{"texture": M}]), TypeError, "size"),
    (lambda: batch.images([(M, 8, "lit")]), TypeError, "a dict"),
    (lambda: batch.images(M, size=8), TypeError, "sequence of jobs"),
    (lambda: batch.images([{"texture": M, "name": "../up"}], size=8), ValueError, "file name"),
    (lambda: batch.images([{"texture": M, "name": 7}], size=8), TypeError, "name is a str"),
    (lambda: batch.images([{"texture": M, "name": "a"}, {"texture": M, "name": "a"}], size=8),
     ValueError, "earlier job"),
    (lambda: batch.images([{"texture": M, "size": (8, 8, 8)}]), TypeError, r"\(width, height\)"),
    (lambda: batch.images([{"texture": M, "size": (8, True)}]), TypeError, "height"),
    (lambda: batch.images([{"texture": M, "seed": -1}], size=8), ValueError, r"0\.\.2\*\*64-1"),
    (lambda: batch.images([{"texture": M, "maps": ("lit", "shiny")}], size=8), ValueError,
     "'albedo'"),
    (lambda: batch.images([{"texture": M, "maps": 3}], size=8), TypeError, "map name"),
    (lambda: batch.images([(M, 8, "lit", 0)], threads=-1), ValueError, "threads"),
    (lambda: batch.images([(M, 8, "lit", 0)], dtype="int8"), ValueError, "uint16"),
    (lambda: batch.images([(M, 8, "lit", 0)], arrays=False), ValueError, "out_dir"),
    (lambda: batch.render_many([(M, 8, "normal", 0)], "/nonexistent", picture_format="bmp"),
     ValueError, "BMP"),
    (lambda: batch.render_variations(M, 1.0, "/nonexistent"), TypeError, "count"),
    (lambda: batch.render_variations(M, 0, "/nonexistent"), ValueError, "count"),
    (lambda: batch.render_variations("marble", 1, "/nonexistent"), TypeError, "Texture"),
    (lambda: batch.render_variations(M, 1, "/nonexistent", settings=[1]), TypeError, "settings"),
    (lambda: batch.render_variations(M, 1, "/nonexistent", settings={"Turbulence": 1}),
     TypeError, "low, high"),
]


@pytest.mark.parametrize("action, error, words", WRONG_ARGUMENTS)
def test_every_wrong_argument_is_named_in_pythons_words(action, error, words):
    with pytest.raises(error, match=words) as caught:
        action()
    assert "incompatible function arguments" not in str(caught.value)


def test_numpy_numbers_are_numbers_everywhere(tmp_path):
    with Texture.preset("marble") as texture:
        texture.layers[np.int64(0)]["Turbulence"] = np.float32(0.25)
        texture.layers[0]["Color Shader Type"] = np.int16(3)
        texture.lights[0]["Color"] = np.array([0.5, 0.25, 1.0])
        texture.layers[0].insert_pin(np.float64(0.5), (np.float32(1), 0, 0))
        assert texture.layers[0]["Turbulence"] == 0.25
        assert texture.lights[0]["Color"] == (0.5, 0.25, 1.0, 1.0)
        plain = texture.render(8, 6, seed=3, dtype="uint16", threads=1, step=1)
        numpy = texture.render(np.int32(8), np.uint8(6), seed=np.uint64(3), dtype=np.uint16,
                               threads=np.int8(1), step=np.int64(1))
        assert np.array_equal(plain, numpy)


def test_version_is_the_librarys_and_the_packages():
    import re
    import pathlib
    pyproject = pathlib.Path(__file__).parent.parent / "pyproject.toml"
    version = re.search(r'^version = "([^"]+)"', pyproject.read_text(), re.M).group(1)
    assert qx32100.__version__ == version
    assert qx32100._qx32100.VERSION == int("".join(f"{int(p):02d}" for p in version.split(".")))


# -- Dask -------------------------------------------------------------------

def digest_of(results, folder):
    """One SHA-256 over every array of the results, in order, and every file
    of folder."""
    import hashlib
    sha = hashlib.sha256()
    for r in results:
        for name in sorted(r.arrays or {}):
            sha.update(f"{r.index} {r.name} {name} {r.arrays[name].shape}".encode())
            sha.update(r.arrays[name].tobytes())
    for path in sorted(folder.iterdir()):
        sha.update(path.name.encode() + b"\0" + path.read_bytes())
    return sha.hexdigest()


def test_dask_workers_answer_the_arrays_of_this_process(tmp_path, client, picture_texture):
    jobs = [{"texture": picture_texture, "seed": s, "maps": ("lit", "albedo")} for s in range(5)]
    local = list(batch.images(jobs, tmp_path / "local", size=(12, 10), images_per_task=2))
    remote = list(batch.images(jobs, tmp_path / "dask", size=(12, 10), images_per_task=2,
                               client=client))
    assert digest_of(local, tmp_path / "local") == digest_of(remote, tmp_path / "dask")
    assert [r.files for r in remote] == [r.files for r in local]


def _free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _gone(group):
    import os
    try:
        os.killpg(group, 0)
    except ProcessLookupError:
        return True
    return False


@pytest.fixture
def process_cluster(tmp_path):
    """A Dask scheduler and two workers started as commands of their own on
    loopback, as they would be on separate hosts; every process of theirs is
    stopped at the end, whatever happened."""
    import os
    import shutil
    import signal
    import subprocess
    import time

    scheduler, worker = shutil.which("dask-scheduler"), shutil.which("dask-worker")
    if not (scheduler and worker):
        pytest.skip("dask-scheduler or dask-worker is not installed")
    distributed = pytest.importorskip("distributed")
    port = _free_port()
    address = f"tcp://127.0.0.1:{port}"
    parent = os.path.dirname(os.path.dirname(os.path.abspath(qx32100.__file__)))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        p for p in (parent, os.environ.get("PYTHONPATH")) if p))
    commands = [[scheduler, "--host", "127.0.0.1", "--port", str(port), "--no-dashboard"]]
    for i in range(2):
        commands.append([worker, address, "--host", "127.0.0.1", "--nthreads", "2",
                         "--name", f"worker-{i}", "--no-dashboard",
                         "--local-directory", str(tmp_path / f"worker-{i}")])
    processes = []
    log = open(tmp_path / "cluster.log", "wb")
    try:
        for command in commands:
            # A session of its own: the worker's nanny and its child go with it.
            processes.append(subprocess.Popen(command, env=env, stdout=log, stderr=log,
                                              start_new_session=True))
        with distributed.Client(address, timeout=30) as client:
            client.wait_for_workers(2, timeout=60)
            yield client
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
        deadline = time.monotonic() + 20
        for process in processes:
            try:
                process.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                pass
            while not _gone(process.pid) and time.monotonic() < deadline:
                time.sleep(0.1)
            if not _gone(process.pid):
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        log.close()
        stray = [p.args[0] for p in processes if not _gone(p.pid)]
        assert not stray, f"processes of the cluster are left: {stray}"


def test_a_cluster_of_processes_gives_the_bytes_of_this_process(tmp_path, process_cluster,
                                                                 picture_texture):
    """The jobs go to the workers as data (the Image Map's picture too) and
    come back as arrays and files: one SHA-256 over all of them, the same as
    without the cluster."""
    workers = process_cluster.nthreads()
    assert len(workers) == 2 and all(host.startswith("tcp://127.0.0.1:") for host in workers)
    with Texture.preset("framed-picture") as framed:
        jobs = data_set_jobs({"framed": framed, "picture": picture_texture}, range(6),
                             maps=("lit", "normal"))
        local = list(batch.images(jobs, tmp_path / "local", size=(16, 12)))
        remote = list(batch.images(jobs, tmp_path / "cluster", size=(16, 12), images_per_task=2,
                                   client=process_cluster))
        assert digest_of(local, tmp_path / "local") == digest_of(remote, tmp_path / "cluster")
        assert [r.files for r in remote] == [r.files for r in local]
        for folder in ("v-local", "v-cluster"):
            batch.render_variations(framed, 3, tmp_path / folder, seed=np.int64(8), size=8,
                                    picture_format="exr", images_per_task=1,
                                    client=process_cluster if folder == "v-cluster" else None)
        assert files_of(tmp_path / "v-local") == files_of(tmp_path / "v-cluster")
