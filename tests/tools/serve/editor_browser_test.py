"""The editor's page in headless Chromium: open a texture by its address,
change an attribute through its control, see the preview become what
`qxtex set` and `qxtex render` make of the same edit, undo and redo, edit
the layers and the colour map, save, reload.
Usage: editor_browser_test.py QXTEX [SCREENSHOT.png]
Exits 77 (skipped) when Chromium, its driver or Selenium is missing."""
import base64
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editor_server import EditorServer  # noqa: E402

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
try:
    from PIL import Image
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError as e:
    print("skipped: python3-selenium or python3-pil is missing (%s)" % e)
    sys.exit(77)
if not (os.access(CHROMIUM, os.X_OK) and os.access(DRIVER, os.X_OK)):
    print("skipped: chromium and chromium-driver are not installed")
    sys.exit(77)

QXTEX = None
SCREENSHOT = None


def run(*args):
    return subprocess.run([QXTEX, *args], check=True, capture_output=True, text=True).stdout


def png_pixels(data):
    with Image.open(io.BytesIO(data)) as picture:
        return picture.convert("RGB").tobytes()


def largest_difference(a, b):
    return max(abs(x - y) for x, y in zip(a, b)) if len(a) == len(b) else 255


class EditorPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="qxeditor-")
        cls.path = os.path.join(cls.folder.name, "marble.json")
        with open(cls.path, "w") as f:
            f.write(run("info", "--json", "preset:marble"))
        cls.server = EditorServer(QXTEX, cls.folder.name)
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in ["--headless=new", "--no-sandbox", "--disable-gpu",
                         "--disable-dev-shm-usage", "--window-size=1024,860"]:
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        cls.driver = webdriver.Chrome(service=Service(DRIVER), options=options)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.close()
        cls.folder.cleanup()

    def assertClose(self, shown, expected):
        """The preview as an uncached drawing gives it, but for the rounding
        of unchanged layers served from the 8-bit layer caches."""
        self.assertLessEqual(largest_difference(shown, expected), 2)

    def wait_done(self):
        WebDriverWait(self.driver, 30).until(
            lambda d: d.find_element(By.ID, "qx-preview").get_attribute("data-qx-state") == "done")

    def preview(self):
        """The preview's pixels, read back from the image the page shows."""
        url = self.driver.execute_async_script("""
            const done = arguments[0];
            const img = document.getElementById('qx-preview');
            const c = document.createElement('canvas');
            c.width = img.naturalWidth; c.height = img.naturalHeight;
            c.getContext('2d').drawImage(img, 0, 0);
            done(c.toDataURL('image/png'));""")
        return png_pixels(base64.b64decode(url.split(",", 1)[1]))

    def control(self, attr, scope, index=None, kind="input"):
        selector = '%s[data-qx-attr="%s"][data-qx-scope="%s"]' % (kind, attr, scope)
        if index is not None:
            selector += '[data-qx-index="%d"]' % index
        return self.driver.find_element(By.CSS_SELECTOR, selector + ":not([type=range])")

    def set_value(self, element, value, event="change"):
        self.driver.execute_script(
            "arguments[0].value = arguments[1];"
            "arguments[0].dispatchEvent(new Event(arguments[2], {bubbles: true}));",
            element, value, event)

    def action(self, name):
        self.driver.find_element(By.CSS_SELECTOR, '[data-qx-action="%s"]' % name).click()

    def rendered(self, *steps):
        """The picture qxtex set + qxtex render make of the edits, each step
        a place option and its assignments, applied in turn."""
        with tempfile.TemporaryDirectory() as work:
            edited = os.path.join(work, "edited.json")
            shutil.copy(self.path, edited)
            for place, *assignments in steps:
                run("set", edited, "-o", edited, *place.split(), *assignments)
            out = os.path.join(work, "out.png")
            run("render", edited, "-o", out, "--size", "512", "-q")
            with open(out, "rb") as f:
                return png_pixels(f.read())

    def test_edit_undo_save_reload(self):
        d = self.driver
        d.get(self.server.address + "&file=marble.json")
        self.wait_done()
        self.assertNotIn("token", d.current_url)
        before = self.preview()
        self.assertClose(before, self.rendered())

        # An attribute through its control.
        self.set_value(self.control("Turbulence", "layer", 0), "0.25")
        self.wait_done()
        edited = self.preview()
        self.assertNotEqual(edited, before)
        self.assertClose(edited, self.rendered(("--layer 0", "Turbulence=0.25")))
        times = d.find_element(By.ID, "qx-times").text
        print("editor preview times:", times)

        # A menu and a colour of the lights and the texture.
        self.action("undo")
        self.wait_done()
        self.assertClose(self.preview(), before)
        self.action("redo")
        self.wait_done()
        self.assertClose(self.preview(), edited)

        d.find_element(By.CSS_SELECTOR, '[data-qx-tab="lights"]').click()
        WebDriverWait(d, 10).until(lambda d: d.find_elements(
            By.CSS_SELECTOR, '[data-qx-attr="Diffuse"][data-qx-scope="light"][data-qx-index="1"]'))
        self.set_value(self.control("Diffuse", "light", 1), "0.9")
        self.wait_done()
        lit = self.preview()
        self.assertNotEqual(lit, edited)
        self.assertClose(lit, self.rendered(("--layer 0", "Turbulence=0.25"),
                                          ("--light 1", "Diffuse=0.9")))
        WebDriverWait(d, 10).until(lambda d: d.execute_script(
            "const i = document.getElementById('qx-light-preview'); return i && i.naturalWidth === 128;"))
        d.find_element(By.CSS_SELECTOR, '[data-qx-tab="layer"]').click()

        # Layers: add one, give it a kind, delete it again.
        self.action("add-layer")
        self.wait_done()
        WebDriverWait(d, 10).until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#qx-layer-list li")) == 2)
        kind = d.find_element(By.CSS_SELECTOR, 'select[data-qx-attr="Color Shader Type"][data-qx-index="1"]')
        self.set_value(kind, "8")
        self.wait_done()
        self.action("delete-layer")
        self.wait_done()
        self.assertEqual(len(d.find_elements(By.CSS_SELECTOR, "#qx-layer-list li")), 1)
        self.assertClose(self.preview(), lit)

        # The colour map: a pin added on the strip changes the picture.
        d.find_element(By.CSS_SELECTOR, "#qx-layer-list li button").click()
        strip = WebDriverWait(d, 10).until(lambda d: d.find_element(By.ID, "qx-strip"))
        d.execute_script("""
            const s = arguments[0], r = s.getBoundingClientRect();
            s.dispatchEvent(new MouseEvent('click', {bubbles: true,
              clientX: r.left + r.width * 0.3, clientY: r.top + 5}));""", strip)
        self.wait_done()
        self.assertNotEqual(self.preview(), lit)
        # An automatic colour map replaces the pins; undo brings them back.
        edits = int(d.find_element(By.ID, "qx-preview").get_attribute("data-qx-edit"))
        d.find_element(By.CSS_SELECTOR, '[data-qx-action="auto-color"]').click()
        WebDriverWait(d, 10).until(
            lambda d: int(d.find_element(By.ID, "qx-preview").get_attribute("data-qx-edit")) > edits)
        self.wait_done()
        self.assertNotEqual(self.preview(), lit)
        self.action("undo")
        self.wait_done()
        # The new pin, an inner one, made a hard step.
        d.find_element(By.CSS_SELECTOR, '[data-qx-action="hard-step"]').click()
        self.wait_done()
        right = d.find_element(By.CSS_SELECTOR, '[data-qx-pin-color="right"]')
        self.set_value(right, "#ff0000")
        self.wait_done()
        stepped = self.preview()
        self.action("undo")
        self.wait_done()
        self.assertNotEqual(self.preview(), stepped)
        for _ in range(3):
            self.action("undo")
            self.wait_done()
        self.assertClose(self.preview(), lit)

        if SCREENSHOT:
            d.save_screenshot(SCREENSHOT)

        # Save, then reload: the file and the page hold the edits.
        self.action("save")
        WebDriverWait(d, 10).until(lambda d: "Saved" in d.find_element(By.ID, "qx-status").text)
        with open(self.path) as f:
            saved = json.load(f)
        self.assertEqual(saved["layers"][0]["Turbulence"], 0.25)
        self.assertEqual(saved["lights"][0]["Diffuse"], 0.9)
        d.refresh()
        self.wait_done()
        self.assertEqual(self.control("Turbulence", "layer", 0).get_attribute("value"), "0.25")
        self.assertClose(self.preview(), lit)

        problems = [entry for entry in d.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(problems, [])

    def test_every_control_is_labelled_and_tagged(self):
        d = self.driver
        d.get(self.server.address)
        self.wait_done()
        for tab in ["layer", "bump", "lights", "global"]:
            d.find_element(By.CSS_SELECTOR, '[data-qx-tab="%s"]' % tab).click()
            WebDriverWait(d, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#qx-panel [data-qx-attr]"))
            unlabelled = d.execute_script("""
                return [...document.querySelectorAll('input, select')].filter(e =>
                  !(e.labels && e.labels.length) && !e.getAttribute('aria-label')).map(e => e.outerHTML);""")
            self.assertEqual(unlabelled, [], tab)
            untagged = d.execute_script("""
                return [...document.querySelectorAll('#qx-panel [data-qx-attr]')].filter(e =>
                  !e.dataset.qxScope).length;""")
            self.assertEqual(untagged, 0, tab)
        for action in ["add-layer", "delete-layer", "undo", "redo", "save", "save-as", "open", "export"]:
            self.assertEqual(len(d.find_elements(By.CSS_SELECTOR, '[data-qx-action="%s"]' % action)), 1, action)
        width = d.execute_script("return document.documentElement.scrollWidth")
        self.assertLessEqual(width, 1024)


if __name__ == "__main__":
    QXTEX = sys.argv.pop(1)
    if len(sys.argv) > 1:
        SCREENSHOT = sys.argv.pop(1)
    unittest.main()
