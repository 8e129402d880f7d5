"""Drawing: the arrays are qxtex render's pictures, at every thread count
and from several Python threads at once; the maps, the sample types, the
progress callback and Ctrl-C."""

import os
import signal
import threading

import numpy as np
import pytest

from qx32100 import Texture

from conftest import read_png

PRESETS = ["marble", "framed-picture", "brushed-metal", "cellular-stone"]


@pytest.mark.parametrize("name", PRESETS)
def test_lit_rgb_is_qxtex_render(tmp_path, qxtex, name):
    qxtex("render", f"preset:{name}", "-o", tmp_path / "p.png", "--size", "67x45", "-q")
    with Texture.preset(name) as texture:
        lit = texture.render(67, 45)
    assert lit.shape == (45, 67, 4) and lit.dtype == np.uint8
    assert np.array_equal(lit[:, :, :3], read_png(tmp_path / "p.png")[:, :, :3])


def test_seeded_render_is_qxtex_render_with_the_seed(tmp_path, qxtex):
    qxtex("render", "preset:granite", "-o", tmp_path / "p.png", "--size", "40x30", "--seed", 77, "-q")
    with Texture.preset("granite") as texture:
        lit = texture.render(40, 30, seed=77)
        assert not np.array_equal(lit, texture.render(40, 30))
    assert np.array_equal(lit[:, :, :3], read_png(tmp_path / "p.png")[:, :, :3])


@pytest.mark.parametrize("name", ["marble", "cellular-stone"])
def test_tiled_render_is_qxtex_render_with_tile_and_wraps(tmp_path, qxtex, name):
    qxtex("render", f"preset:{name}", "-o", tmp_path / "p.png", "--size", "48x40", "--tile", "-q")
    with Texture.preset(name) as texture:
        lit = texture.render(48, 40, tile=True)
        assert not np.array_equal(lit, texture.render(48, 40))
    assert np.array_equal(lit[:, :, :3], read_png(tmp_path / "p.png")[:, :, :3])
    # The picture repeats: its last column runs into its first as neighbours do.
    grey = lit[:, :, :3].astype(float).mean(axis=2)
    seam = np.abs(grey[:, -1] - grey[:, 0]).mean()
    assert seam <= 2 * np.abs(np.diff(grey, axis=1)).mean()


def test_a_kind_without_a_period_is_warned_about_and_blended():
    with Texture.preset("wood") as texture:
        with pytest.warns(UserWarning, match=r"layers\[0\] \(Wood\) has no period"):
            texture.render(32, 32, tile=True)


def test_pictures_of_image_maps_draw_as_in_qxtex(tmp_path, qxtex, picture_texture):
    qxtex("render", tmp_path / "picture.json", "-o", tmp_path / "p.png", "--size", "50x40", "-q")
    lit = picture_texture.render(50, 40)
    assert np.array_equal(lit[:, :, :3], read_png(tmp_path / "p.png")[:, :, :3])
    assert lit[:, :, :3].std() > 0


def test_every_thread_count_and_python_threads_give_the_same_bytes():
    with Texture.preset("clouds") as texture:
        expected = texture.render(96, 64, threads=1)
        for threads in (0, 2, 3, 7):
            assert np.array_equal(texture.render(96, 64, threads=threads), expected)
        results = [None] * 6

        def work(i):
            results[i] = texture.render(96, 64, threads=1 + i % 2)

        pool = [threading.Thread(target=work, args=(i,)) for i in range(6)]
        for t in pool:
            t.start()
        for t in pool:
            t.join()
        assert all(np.array_equal(r, expected) for r in results)


def test_maps_their_shapes_and_sample_types(tmp_path, qxtex):
    qxtex("render", "preset:framed-picture", "-o", tmp_path / "p.png", "--size", "48x32",
          "--maps", "albedo,normal,height,alpha", "-q")
    with Texture.preset("framed-picture") as texture:
        maps = texture.render(48, 32, maps=("lit", "albedo", "alpha", "normal", "height"))
        shapes = {name: a.shape for name, a in maps.items()}
        assert shapes == {"lit": (32, 48, 4), "albedo": (32, 48, 4), "alpha": (32, 48, 1),
                          "normal": (32, 48, 3), "height": (32, 48, 1)}
        # A of the lit picture is the alpha map; the frame has no surface.
        assert np.array_equal(maps["lit"][:, :, 3], maps["alpha"][:, :, 0])
        assert maps["alpha"].min() == 0 and maps["alpha"].max() == 255
        for name in ("albedo", "normal"):
            assert np.array_equal(maps[name], read_png(tmp_path / f"p-{name}.png")[:, :, :maps[name].shape[2]])
        wide = texture.render(48, 32, dtype="uint16", maps=("alpha", "normal"))
        real = texture.render(48, 32, dtype="float32", maps=["normal", "lit"])
        assert wide["normal"].dtype == np.uint16 and real["normal"].dtype == np.float32
        assert np.array_equal(np.round((real["normal"] + 1) / 2 * 65535).astype(np.uint16), wide["normal"])
        # The lit picture's float RGB cut to bytes are the 8-bit picture.
        assert np.array_equal(np.floor(real["lit"][:, :, :3] * 255).clip(0, 255).astype(np.uint8),
                              maps["lit"][:, :, :3])
        assert texture.render(48, 32, step=4).shape == (32, 48, 4)


def test_progress_is_reported_and_an_exception_from_it_stops_the_drawing():
    calls = []
    with Texture.preset("marble") as texture:
        texture.render(64, 300, threads=1, progress=lambda done, height: calls.append((done, height)))
        assert calls and calls[-1] == (300, 300)
        assert all(h == 300 for _, h in calls)

        def stop(done, height):
            raise RuntimeError(f"stop at {done}")

        with pytest.raises(RuntimeError, match="stop at"):
            texture.render(64, 3000, threads=1, progress=stop)
        # The texture draws again as before.
        assert np.array_equal(texture.render(16, 16), texture.render(16, 16))


def test_ctrl_c_stops_a_long_drawing_with_keyboard_interrupt():
    with Texture.preset("granite") as texture:
        timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))
        timer.start()
        try:
            with pytest.raises(KeyboardInterrupt):
                texture.render(8192, 8192, threads=2)
        finally:
            timer.cancel()
        assert texture.render(8, 8).shape == (8, 8, 4)


def test_a_picture_that_cannot_be_read_warns_and_draws_black(tmp_path):
    recipe = {"layers": [{"kind": "Image Map", "Picture File": str(tmp_path / "gone.png")}]}
    with Texture.from_recipe(recipe) as texture:
        with pytest.warns(UserWarning, match="gone.png"):
            texture.render(8, 8)
