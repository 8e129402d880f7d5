"""Textures: making, the round trips, the layers, the attributes by name,
the colour maps, and the errors of each kind."""

import gc
import os

import pytest

import qx32100
from qx32100 import Texture


def test_presets_load_and_round_trip_through_their_recipes():
    for name in qx32100.presets():
        with Texture.preset(name) as texture:
            recipe = texture.to_recipe()
            with Texture.from_recipe(recipe) as again:
                assert again.to_recipe() == recipe
                assert again.to_block() == texture.to_block()


@pytest.mark.parametrize("ext", [".nxo", ".qxd", ".json"])
def test_save_and_load_keep_the_texture(tmp_path, ext):
    with Texture.preset("marble") as texture:
        texture.layers[0]["Turbulence"] = 0.8125
        texture.save(tmp_path / f"t{ext}")
        with Texture.load(tmp_path / f"t{ext}") as loaded:
            assert loaded.to_recipe(full=True) == texture.to_recipe(full=True)
            assert loaded.layers[0]["turbulence"] == 0.8125


def test_recipe_text_and_blocks_give_the_same_texture():
    with Texture.preset("wood") as texture:
        text = __import__("json").dumps(texture.to_recipe())
        with Texture.from_recipe(text) as a, Texture.from_block(texture.to_block()) as b:
            assert a.to_recipe(full=True) == b.to_recipe(full=True) == texture.to_recipe(full=True)


def test_copy_is_independent():
    with Texture.preset("marble") as texture, texture.copy() as copy:
        copy.layers[0]["Turbulence"] = 0.25
        assert texture.layers[0]["Turbulence"] != 0.25
        assert copy.layers[0]["Turbulence"] == 0.25


def test_closing_frees_and_later_use_is_refused():
    texture = Texture.preset("marble")
    with texture:
        assert not texture.closed
    assert texture.closed
    with pytest.raises(ValueError, match="closed"):
        texture.render(8, 8)
    with pytest.raises(ValueError, match="closed"):
        texture.layers[0]["Turbulence"]
    # Collection frees textures that were never closed.
    for _ in range(200):
        Texture.preset("granite")
    gc.collect()


def test_layers_are_list_like():
    with Texture() as texture:
        base = len(texture.layers)
        first = texture.layers.add()
        first["Layer Name"] = "first"
        texture.layers.insert(0)["Layer Name"] = "zero"
        texture.layers.add()["Layer Name"] = "last"
        names = [layer["Layer Name"] for layer in texture.layers][base:]
        assert names[-2:] == ["first", "last"]
        assert texture.layers[0]["Layer Name"] == "zero"
        assert texture.layers[-1]["Layer Name"] == "last"
        texture.layers.move(len(texture.layers) - 1, 0)
        assert texture.layers[0]["Layer Name"] == "last"
        del texture.layers[0]
        texture.layers.delete(0)
        assert len(texture.layers) == base + 1
        with pytest.raises(IndexError):
            texture.layers[len(texture.layers)]
        with pytest.raises(TypeError):
            texture.layers["0"]


def test_attributes_have_python_types_and_names_ignore_case():
    with Texture.preset("marble") as texture:
        layer = texture.layers[0]
        assert isinstance(layer["TURBULENCE"], float)
        assert isinstance(layer["Layer Name"], str)
        assert isinstance(texture.lights[0]["State"], bool)
        location = texture.lights[0]["Location"]
        assert isinstance(location, tuple) and len(location) == 3
        colour = texture.lights[0]["Color"]
        assert isinstance(colour, tuple) and len(colour) == 4
        texture.lights[0]["Color"] = "#ff8000"
        assert texture.lights[0]["color"] == (1.0, 128 / 255, 0.0, 1.0)
        texture.lights[0]["Color"] = (0.5, 0.25, 0.125)
        assert texture.lights[0]["Color"] == (0.5, 0.25, 0.125, 1.0)
        texture.lights[1]["State"] = False
        assert texture.lights[1]["State"] is False
        texture.layers[0]["Rotation (Z)"] = 30
        assert texture.layers[0]["rotation (z)"] == 30.0
        assert "Turbulence" in layer.keys()
        assert "Turbulence" in layer and "No Such Thing" not in layer
        texture.settings["Bevel Width"] = 0.125
        assert texture.settings["Bevel Width"] == 0.125
        assert isinstance(texture.bump.items(), list)


def test_attributes_and_kinds_take_the_right_spellings_and_recipes_keep_the_stored_names():
    with Texture.preset("marble") as texture:
        layer = texture.layers[0]
        layer["Foreground Color"] = "#ff8000"
        assert layer["Forground Color"] == (1.0, 128 / 255, 0.0, 1.0)
        texture.lights[1]["On"] = True
        assert texture.lights[1]["State (0=off 1=on)"] is True
        for name, kind in [("Random Grain", 20), ("Dents", 20), ("Cellular", 21), ("Unused", 22)]:
            layer["Color Shader Type"] = name
            assert layer["Color Shader Type"] == kind
        recipe = texture.to_recipe()
        assert recipe["layers"][0]["kind"] == "Unused 22"
        assert recipe["layers"][0]["Forground Color"] == "#ff8000"
        assert "Foreground Color" not in recipe["layers"][0]


def test_colour_maps_pins_and_automatic_maps():
    with Texture.preset("marble") as texture:
        layer = texture.layers[0]
        pins = layer.pins
        assert pins[0].kind == "start" and pins[-1].kind == "end"
        at = layer.insert_pin(0.5, (1, 0, 0, 1))
        assert layer.pins[at].location == 0.5
        assert layer.color_at(0.5)[:3] == (1.0, 0.0, 0.0)
        moved = layer.modify_pin(at, location=0.55, left=(0, 1, 0))
        assert layer.pins[moved].location == 0.55
        assert layer.pins[moved].left == (0.0, 1.0, 0.0, 1.0)
        layer.delete_pin(moved)
        assert len(layer.pins) == len(pins)
        layer.auto_color((1, 1, 1), (0, 0, 0), 0)
        assert len(layer.pins) >= 2
        assert layer.pins != pins


@pytest.mark.parametrize(
    "action, error, words",
    [
        (lambda t: Texture.preset("no-such"), KeyError, "marble"),
        (lambda t: t.layers[0]["No Such Thing"], KeyError, "Turbulence"),
        (lambda t: t.layers[0].__setitem__("Turbulence", "much"), TypeError, "number"),
        (lambda t: t.layers[0].__setitem__("Layer Name", 3), TypeError, "text"),
        (lambda t: t.lights[0].__setitem__("Color", (1, 2)), ValueError, "3 or 4"),
        (lambda t: t.lights[0].__setitem__("Color", "#zz"), ValueError, "colour"),
        (lambda t: t.layers[0].insert_pin(2.0, (1, 0, 0)), ValueError, "0..1"),
        (lambda t: t.layers[0].delete_pin(0), IndexError, "end pin"),
        (lambda t: t.layers[0].auto_color((1, 1, 1), (0, 0, 0), 17), ValueError, "0 to 16"),
        (lambda t: t.render(-1, 8), ValueError, "1..32767"),
        (lambda t: t.render(8, 40000), ValueError, "1..32767"),
        (lambda t: t.render(8, 8, step=0), ValueError, "step"),
        (lambda t: t.render(8, 8, threads=-2), ValueError, "threads"),
        (lambda t: t.render(8, 8, dtype="int32"), ValueError, "uint16"),
        (lambda t: t.render(8, 8, maps=("lit", "shiny")), ValueError, "albedo"),
        (lambda t: t.render(8, 8, maps=("lit", "lit")), ValueError, "twice"),
        (lambda t: t.render("8", 8), TypeError, ""),
        (lambda t: t.render(8, 8, maps=5), TypeError, "map name"),
        (lambda t: t.render(8, 8, maps=("lit", 3)), TypeError, "map name"),
        (lambda t: t.render(8, 8, maps=()), ValueError, "at least one"),
        (lambda t: Texture.from_recipe(3), TypeError, "dict"),
        (lambda t: Texture.from_recipe('{"layers": [{"kind": "Nope"}]}'), ValueError, "layers\\[0\\]"),
        (lambda t: Texture.from_recipe('{"layers": ['), ValueError, "line 1"),
        (lambda t: Texture.from_block(b"not a block"), ValueError, "data block"),
    ],
)
def test_errors_are_exceptions_with_the_valid_choices(action, error, words):
    with Texture.preset("marble") as texture:
        with pytest.raises(error, match=words):
            action(texture)


def test_missing_and_damaged_files(tmp_path):
    with pytest.raises(FileNotFoundError):
        Texture.load(tmp_path / "missing.nxo")
    with Texture.preset("marble") as texture:
        texture.save(tmp_path / "t.nxo")
    data = (tmp_path / "t.nxo").read_bytes()
    (tmp_path / "cut.nxo").write_bytes(data[: len(data) // 2])
    with pytest.raises(ValueError, match="cut.nxo: damaged.*byte"):
        Texture.load(tmp_path / "cut.nxo")
    (tmp_path / "junk.nxo").write_bytes(b"\x00junk" * 10)
    with pytest.raises(ValueError, match="junk.nxo: not a texture"):
        Texture.load(tmp_path / "junk.nxo")
    os.mkdir(tmp_path / "folder.nxo")
    with pytest.raises(ValueError, match="directory"):
        Texture.load(tmp_path / "folder.nxo")


def test_moving_layers_puts_the_layer_at_the_index_given():
    with Texture() as texture:
        while len(texture.layers) < 4:
            texture.layers.add()
        for i, layer in enumerate(texture.layers):
            layer["Layer Name"] = str(i)
        names = lambda: [layer["Layer Name"] for layer in texture.layers]  # noqa: E731
        texture.layers.move(0, 2)
        assert names() == ["1", "2", "0", "3"]
        texture.layers.move(3, 0)
        assert names() == ["3", "1", "2", "0"]
        texture.layers.move(1, 1)
        assert names() == ["3", "1", "2", "0"]
        while len(texture.layers) > 1:
            del texture.layers[0]
        with pytest.raises(ValueError, match="last layer"):
            del texture.layers[0]
