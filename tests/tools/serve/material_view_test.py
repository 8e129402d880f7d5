"""The editor's 3D view of the material in headless Chromium: the canvas is
drawn for the latest edit, it changes when the texture changes, and each
shape draws something else. Skipped (status 77) without Chromium, its
driver or Selenium.
Usage: material_view_test.py QXTEX"""
import base64
import io
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editor_server import EditorServer, chromium_available, headless_chromium  # noqa: E402

QXTEX = None

try:
    from PIL import Image
    from selenium import webdriver
    from selenium.webdriver.common.by import By
except ImportError:
    webdriver = None


class MaterialViewTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="qxview-")
        with open(os.path.join(cls.folder.name, "stone.json"), "w") as f:
            f.write(subprocess.run([QXTEX, "info", "--json", "preset:cellular-stone"],
                                   check=True, capture_output=True, text=True).stdout)
        cls.server = EditorServer(QXTEX, cls.folder.name)
        cls.driver = headless_chromium(1280, 900, ["--disable-background-networking",
                                                   "--no-first-run"])

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.close()
        cls.folder.cleanup()

    def view(self):
        return self.driver.find_element(By.ID, "qx-3d")

    def wait_drawn(self, after=None, timeout=60):
        """Waits until the view shows an edit newer than after; answers its edit."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            state = self.view().get_attribute("data-qx-state")
            edit = self.view().get_attribute("data-qx-edit")
            if state in ("unavailable", "error"):
                self.fail("the 3D view is %s: %s" % (state, self.view().get_attribute("title")))
            if state == "done" and edit and (after is None or int(edit) > after):
                return int(edit)
            time.sleep(0.1)
        self.fail("the 3D view was not drawn")

    def pixels(self):
        url = self.driver.execute_script("return arguments[0].toDataURL('image/png')", self.view())
        with Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))) as picture:
            return picture.convert("RGB")

    def differs(self, a, b):
        return sum(abs(x - y) for x, y in zip(a.tobytes(), b.tobytes())) / len(a.tobytes())

    def test_the_view_is_drawn_and_follows_the_texture(self):
        d = self.driver
        d.get(self.server.address + "&file=stone.json")
        edit = self.wait_drawn()
        first = self.pixels()
        # Something of the material is on the canvas, not only the background.
        colours = first.getcolors(1 << 20)
        self.assertGreater(len(colours), 50)
        # An edit of the texture redraws the view.
        control = d.find_element(By.CSS_SELECTOR, '[data-qx-attr="Color Shader Type"]')
        d.execute_script(
            "arguments[0].value = arguments[0].options[(arguments[0].selectedIndex + 3) %"
            " arguments[0].options.length].value;"
            "arguments[0].dispatchEvent(new Event('change', {bubbles: true}));", control)
        self.wait_drawn(after=edit)
        self.assertGreater(self.differs(first, self.pixels()), 1.0)
        # Each shape draws another picture; dragging turns it.
        shown = self.pixels()
        for shape in ("cube", "plane", "sphere"):
            d.find_element(By.CSS_SELECTOR, '[data-qx-shape="%s"]' % shape).click()
            time.sleep(0.2)
            now = self.pixels()
            self.assertGreater(self.differs(shown, now), 0.5, shape)
            shown = now
        webdriver.ActionChains(d).click_and_hold(self.view()).move_by_offset(60, 20) \
            .release().perform()
        time.sleep(0.2)
        self.assertGreater(self.differs(shown, self.pixels()), 0.5)
        self.pixels().save(os.path.join(tempfile.gettempdir(), "qx-material-view.png"))

    def preview(self):
        """The picture the preview shows, once drawn for the latest edit."""
        d = self.driver
        end = time.monotonic() + 60
        while time.monotonic() < end:
            img = d.find_element(By.ID, "qx-preview")
            if img.get_attribute("data-qx-state") == "done":
                data = d.execute_script(
                    "const i = arguments[0], c = document.createElement('canvas');"
                    "c.width = i.naturalWidth; c.height = i.naturalHeight;"
                    "c.getContext('2d').drawImage(i, 0, 0); return c.toDataURL('image/png');", img)
                with Image.open(io.BytesIO(base64.b64decode(data.split(",", 1)[1]))) as picture:
                    return picture.convert("RGB")
            time.sleep(0.1)
        self.fail("the preview was not drawn")

    def test_each_map_can_be_viewed(self):
        """The map buttons show the lit picture and each material map: the
        normal map leans blue (+z out), the height and alpha maps are grey."""
        d = self.driver
        d.get(self.server.address + "&file=stone.json")
        self.wait_drawn()
        seen = {}
        for name in ("albedo", "normal", "height", "alpha", "lit"):
            d.find_element(By.CSS_SELECTOR, '[data-qx-map="%s"]' % name).click()
            time.sleep(0.3)
            seen[name] = self.preview()
            self.assertEqual(d.find_element(By.CSS_SELECTOR, '[data-qx-map="%s"]' % name)
                             .get_attribute("aria-pressed"), "true")
        r, g, b = [sum(channel.getdata()) / (512 * 512) for channel in seen["normal"].split()]
        self.assertGreater(b, max(r, g))
        for name in ("height", "alpha"):
            red, green, blue = seen[name].split()
            self.assertEqual(red.tobytes(), blue.tobytes(), name)
        self.assertGreater(self.differs(seen["lit"], seen["normal"]), 10)
        self.assertGreater(self.differs(seen["lit"], seen["albedo"]), 1)


if __name__ == "__main__":
    QXTEX = sys.argv.pop(1)
    if webdriver is None or not chromium_available():
        print("skipped: Chromium, its driver or Selenium is missing")
        sys.exit(77)
    unittest.main()
