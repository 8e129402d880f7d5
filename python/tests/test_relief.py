"""The height map's relief and the normal map's strength and convention:
a procedural bump's relief is in the height map and agrees with the normal
map; render(normal_strength=, normal_convention=) scale and flip the normal
map as qxtex render's options do; the defaults change nothing; bad values are
refused."""

import math

import numpy as np
import pytest

from qx32100 import Texture

from conftest import read_png

SIZE = 96


def lean_and_miss(maps):
    """The normal map's mean lean from (0, 0, 1) and the mean angle between
    it and the normals of the height map (central differences inside the
    border, a height d standing d x width pixels), in degrees."""
    n = maps["normal"].astype(np.float64)
    z = maps["height"][..., 0].astype(np.float64) * n.shape[1]
    dx = (z[1:-1, 2:] - z[1:-1, :-2]) * 0.5
    dy = (z[2:, 1:-1] - z[:-2, 1:-1]) * 0.5
    h = np.stack([-dx, dy, np.ones_like(dx)], axis=-1)
    h /= np.linalg.norm(h, axis=-1, keepdims=True)
    inner = n[1:-1, 1:-1]
    miss = np.degrees(np.arccos(np.clip((h * inner).sum(axis=-1), -1, 1))).mean()
    lean = np.degrees(np.arccos(np.clip(inner[..., 2], -1, 1))).mean()
    return lean, miss


@pytest.mark.parametrize("name", ["cellular-stone", "tiling-stone", "brushed-metal"])
def test_a_noise_bump_puts_its_relief_in_the_height_map(name):
    with Texture.preset(name) as texture:
        maps = texture.render(SIZE, SIZE, maps=["normal", "height"], dtype="float32")
    height = maps["height"]
    assert height.max() == 1.0 and height.min() < 1.0
    assert len(np.unique(height)) > SIZE * SIZE // 2
    lean, miss = lean_and_miss(maps)
    # A flat height map misses by the whole lean; Bumps' vector noise keeps
    # a part no height can follow.
    assert miss < (0.8 if name == "brushed-metal" else 0.5) * lean, (lean, miss)


def test_defaults_are_the_texture_as_it_was():
    with Texture.preset("cellular-stone") as texture:
        plain = texture.render(40, 30, maps=["normal", "height", "lit"], dtype="uint16")
        styled = texture.render(40, 30, maps=["normal", "height", "lit"], dtype="uint16",
                                normal_strength=1, normal_convention="opengl")
    for name in plain:
        assert np.array_equal(plain[name], styled[name]), name


def test_directx_flips_green_and_strength_scales_the_slopes_and_the_relief():
    with Texture.preset("tiling-stone") as texture:
        gl = texture.render(SIZE, SIZE, maps=["normal", "height"], dtype="float32")
        dx = texture.render(SIZE, SIZE, maps=["normal", "height"], dtype="float32",
                            normal_convention="directx")
        strong = texture.render(SIZE, SIZE, maps=["normal", "height"], dtype="float32",
                                normal_strength=3.0)
    assert np.array_equal(dx["normal"][..., 1], -gl["normal"][..., 1])
    assert np.array_equal(dx["normal"][..., [0, 2]], gl["normal"][..., [0, 2]])
    assert np.array_equal(dx["height"], gl["height"])
    n, s = gl["normal"].astype(np.float64), strong["normal"].astype(np.float64)
    for c in (0, 1):
        assert np.allclose(s[..., c] / s[..., 2], 3.0 * n[..., c] / n[..., 2], atol=1e-5)
    assert np.allclose(1.0 - strong["height"], 3.0 * (1.0 - gl["height"]), atol=1e-6)
    lean, _ = lean_and_miss(gl)
    strong_lean, strong_miss = lean_and_miss(strong)
    assert strong_lean > 2.0 * lean and strong_miss < 0.5 * strong_lean


def test_a_recipes_style_is_drawn_and_the_arguments_take_its_place():
    with Texture.preset("tiling-stone") as texture:
        recipe = texture.to_recipe()
        plain = texture.render(32, 32, maps="normal", dtype="float32")
        asked = texture.render(32, 32, maps="normal", dtype="float32", normal_strength=2.0,
                               normal_convention="directx")
    recipe.update({"normalStrength": 2.0, "normalConvention": "directx"})
    with Texture.from_recipe(recipe) as styled:
        assert styled.to_recipe()["normalStrength"] == 2.0
        assert np.array_equal(styled.render(32, 32, maps="normal", dtype="float32"), asked)
        assert np.array_equal(styled.render(32, 32, maps="normal", dtype="float32",
                                            normal_strength=1, normal_convention="opengl"),
                              plain)


def test_the_maps_are_those_qxtex_render_writes(tmp_path, qxtex):
    options = ["--normal-strength", "2.5", "--normal-convention", "directx"]
    qxtex("render", "preset:cellular-stone", "-o", tmp_path / "p.png", "--size", "48x40",
          "--maps", "normal,height", "--depth", "16", "-q", *options)
    with Texture.preset("cellular-stone") as texture:
        maps = texture.render(48, 40, maps=["normal", "height"], dtype="uint16",
                              normal_strength=2.5, normal_convention="directx")
    height = read_png(tmp_path / "p-height.png")
    assert np.array_equal(height.astype(np.uint16), maps["height"][..., 0])


@pytest.mark.parametrize("strength", [0, -1.0, 32.5, math.inf, -math.inf, math.nan])
def test_bad_strengths_are_refused(strength):
    with Texture.preset("tiling-stone") as texture:
        with pytest.raises(ValueError, match="normal_strength"):
            texture.render(8, 8, maps="normal", normal_strength=strength)


def test_bad_conventions_are_refused():
    with Texture.preset("tiling-stone") as texture:
        with pytest.raises(ValueError, match="normal_convention.*opengl and directx"):
            texture.render(8, 8, maps="normal", normal_convention="vulkan")
        with pytest.raises(TypeError):
            texture.render(8, 8, maps="normal", normal_convention=1)
        with pytest.raises(TypeError):
            texture.render(8, 8, maps="normal", normal_strength="2")


@pytest.mark.parametrize("command", ["render", "vary"])
@pytest.mark.parametrize("option,value,message", [
    ("--normal-strength", "0", "above 0 and at most 32"),
    ("--normal-strength", "33", "above 0 and at most 32"),
    ("--normal-strength", "nan", "above 0 and at most 32"),
    ("--normal-convention", "vulkan", "the conventions are opengl and directx"),
])
def test_qxtex_refuses_bad_normal_options(tmp_path, qxtex, command, option, value, message):
    import subprocess

    from conftest import _qxtex

    args = [_qxtex(), command, "preset:tiling-stone", "-o", str(tmp_path / "out.png"), "-q",
            option, value]
    if command == "vary":
        args[4] = str(tmp_path / "out")
        args += ["--count", "1"]
    run = subprocess.run(args, capture_output=True, text=True)
    assert run.returncode == 2
    assert option in run.stderr and message in run.stderr
    assert not list(tmp_path.iterdir())


@pytest.mark.parametrize("key,value", [("normalStrength", 0), ("normalStrength", 40),
                                       ("normalStrength", "2"), ("normalConvention", "vulkan"),
                                       ("normalConvention", 1)])
def test_recipes_with_bad_normal_styles_are_refused(key, value):
    with Texture.preset("tiling-stone") as texture:
        recipe = texture.to_recipe()
    recipe[key] = value
    with pytest.raises(ValueError, match=key):
        Texture.from_recipe(recipe)
