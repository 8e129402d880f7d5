"""Fixtures of the package's tests: qxtex beside the package, and small
pictures for Image Map layers."""

import os
import shutil
import subprocess

import numpy as np
import pytest

import qx32100


def _qxtex():
    path = os.environ.get("QXTEX") or shutil.which("qxtex")
    if not path:
        here = os.path.dirname(os.path.abspath(__file__))
        path = os.path.join(here, "..", "..", "build", "tools", "qxtex", "qxtex")
    return path if os.path.exists(path) else None


@pytest.fixture(scope="session")
def qxtex():
    """Runs qxtex with the arguments given; skips the test when it is missing."""
    path = _qxtex()
    if path is None:
        pytest.skip("qxtex is not built")

    def run(*args, cwd=None):
        subprocess.run([path, *map(str, args)], check=True, cwd=cwd)

    return run


@pytest.fixture
def picture_texture(tmp_path):
    """An Image Map layer over a small PNG in tmp_path, named relative to it."""
    from PIL import Image

    rng = np.random.default_rng(7)
    Image.fromarray(rng.integers(0, 256, (9, 13, 3), dtype=np.uint8)).save(tmp_path / "photo.png")
    recipe = {"layers": [{"kind": "Image Map", "Picture File": "photo.png",
                          "Picture Mapping Mode": "Tile Image"}]}
    (tmp_path / "picture.json").write_text(__import__("json").dumps(recipe))
    with qx32100.Texture.load(tmp_path / "picture.json") as texture:
        yield texture


def read_png(path):
    from PIL import Image

    with Image.open(path) as picture:
        return np.asarray(picture)
