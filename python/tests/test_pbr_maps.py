"""The physically based maps through the package: render(maps=[...]) gives
roughness, metallic and ao as qxtex render writes them, in every sample type,
and the map table lists them as data maps of one channel."""

import json
import math

import numpy as np
import pytest

import qx32100
from qx32100 import Texture

from conftest import read_png


def test_the_map_table_lists_the_pbr_maps():
    table = {name: (channels, colour) for name, channels, colour, _ in qx32100._qx32100.MAP_TABLE}
    for name in ("roughness", "metallic", "ao"):
        assert table[name] == (1, False)


def test_pbr_maps_are_those_qxtex_writes(tmp_path, qxtex):
    # framed-picture: Roughness 0.1, Metallicity 0.6, a moulding that shades.
    qxtex("render", "preset:framed-picture", "-o", tmp_path / "p.png", "--size", "48x40",
          "--maps", "roughness,metallic,ao", "-q")
    with Texture.preset("framed-picture") as texture:
        maps = texture.render(48, 40, maps=["roughness", "metallic", "ao"])
        for name in ("roughness", "metallic", "ao"):
            assert maps[name].shape == (40, 48, 1) and maps[name].dtype == np.uint8
            assert np.array_equal(maps[name][:, :, 0], read_png(tmp_path / f"p-{name}.png")), name
        rough = math.sqrt(math.sqrt(2 / (1 / 0.1 + 2)))
        assert (maps["roughness"] == round(rough * 255)).all()
        assert (maps["metallic"] == round(0.6 * 255)).all()
        assert maps["ao"].min() < maps["ao"].max() == 255
        # With the height asked for too, and in floats: the same ao.
        real = texture.render(48, 40, dtype="float32", maps=["ao", "height", "roughness"])
        assert real["roughness"][0, 0, 0] == pytest.approx(rough, abs=1e-6)
        assert np.array_equal(np.floor(real["ao"] * 255 + 0.5).astype(np.uint8), maps["ao"])
        wide = texture.render(48, 40, dtype="uint16", maps="metallic")
        assert wide.shape == (40, 48, 1) and (wide == round(0.6 * 65535)).all()


def test_a_pbr_map_alone_and_one_asked_twice():
    with Texture.preset("brushed-metal") as texture:
        assert (texture.render(8, 8, maps="metallic") == round(0.8 * 255)).all()
        with pytest.raises(ValueError, match="twice"):
            texture.render(8, 8, maps=["ao", "ao"])


def test_a_roughness_channel_is_the_grey_of_its_texture(tmp_path):
    channel = {"layers": [{"kind": "Agate", "Magnification": 3,
                           "pins": [{"at": 0, "color": "#000000"}, {"at": 1, "color": "#ffffff"}]}]}
    (tmp_path / "rough.json").write_text(json.dumps(channel))
    main = {"layers": [{"kind": "Clouds"}], "lighting": {"Roughness": 0.3}, "seed": 5,
            "channels": {"roughness": "rough.json"}}
    (tmp_path / "main.json").write_text(json.dumps(main))
    with Texture.load(tmp_path / "main.json") as texture, \
            Texture.from_recipe(dict(channel, seed=5)) as alone:
        rough = texture.render(40, 32, maps="roughness")[:, :, 0]
        lit = alone.render(40, 32).astype(np.float64)
        luma = (0.2126 * lit[:, :, 0] + 0.7152 * lit[:, :, 1] + 0.0722 * lit[:, :, 2]) / 255
        grey = np.floor(luma.astype(np.float32) * 255 + 0.5).astype(np.uint8)
        assert rough.min() < rough.max()
        assert np.array_equal(rough, grey)
        # The constant where no channel is given; the recipe written back keeps it.
        assert (texture.render(8, 8, maps="metallic") == 0).all()
        assert texture.to_recipe()["channels"] == {"roughness": "rough.json"}
    with pytest.raises(ValueError, match="channels.metallic"):
        Texture.from_recipe({"channels": {"metallic": 1}})
