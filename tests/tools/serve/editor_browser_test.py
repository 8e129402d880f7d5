"""The editor's page in headless Chromium: open a texture by its address,
change an attribute through its control, see the preview become what
`qxtex set` and `qxtex render` make of the same edit, undo and redo, edit
the layers and the colour map, save, reload; new layers and their colour
maps, pin colours with alpha, the view of one layer, the questions before
unsaved work is dropped or a file replaced, and the address.
Usage: editor_browser_test.py QXTEX [SCREENSHOT.png]
(with SCREENSHOT, the other tests save theirs beside it as SCREENSHOT-WHAT.png)
Exits 77 (skipped) when Chromium, its driver or Selenium is missing."""
import base64
import io
import json
import re
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editor_server import EditorServer, chromium_available, headless_chromium  # noqa: E402
try:
    from PIL import Image
    from selenium.common.exceptions import TimeoutException, UnexpectedAlertPresentException
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError as e:
    print("skipped: python3-selenium or python3-pil is missing (%s)" % e)
    sys.exit(77)
if not chromium_available():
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


# A texture of two layers: a Multiply wash over clouds, without lighting.
LAYERED = {
    "layers": [
        {"name": "shade", "kind": "Gradient Wash", "Wash Type": "Radial",
         "Transfer Mode": "Multiply",
         "pins": [{"at": 0, "color": "#ffe0a0"}, {"at": 1, "color": "#402000"}]},
        {"name": "sky", "kind": "Clouds",
         "pins": [{"at": 0, "color": "#2050a0"}, {"at": 1, "color": "#f0f0f0"}]},
    ],
    "lights": [{"State": "off"}],
}

# Clouds whose colour map starts half transparent over a red layer.
VEILED = {
    "layers": [
        {"name": "veil", "kind": "Clouds",
         "pins": [{"at": 0, "color": "#20406080"}, {"at": 1, "color": "#ffffff"}]},
        {"name": "ground", "kind": "Solid Color", "Forground Color": "#c03020"},
    ],
}


# A colour map with a hard step: blue to red, then green fading out.
STEPPED = {
    "layers": [
        {"name": "bands", "kind": "Clouds",
         "pins": [{"at": 0, "color": "#0000ff"},
                  {"at": 0.5, "left": "#ff0000", "right": "#00ff00"},
                  {"at": 1, "color": "#00ff0000"}]},
        {"name": "ground", "kind": "Solid Color", "Forground Color": "#c03020"},
    ],
}


class EditorPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="qxeditor-")
        cls.path = os.path.join(cls.folder.name, "marble.json")
        with open(cls.path, "w") as f:
            f.write(run("info", "--json", "preset:marble"))
        cls.server = EditorServer(QXTEX, cls.folder.name)
        cls.driver = headless_chromium(1024, 860, browser_log=True)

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
        button = self.driver.find_element(By.CSS_SELECTOR, '[data-qx-action="%s"]' % name)
        # Clear of the bar, which stays at the top of the window.
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", button)
        button.click()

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

    def shot(self, what):
        """Saves a screenshot beside the one named on the command line."""
        if SCREENSHOT:
            self.driver.save_screenshot(os.path.splitext(SCREENSHOT)[0] + "-" + what + ".png")

    def write(self, name, recipe):
        with open(os.path.join(self.folder.name, name), "w") as f:
            json.dump(recipe, f)

    def read(self, name):
        with open(os.path.join(self.folder.name, name), "rb") as f:
            return f.read()

    def saved(self, name):
        return json.loads(self.read(name))

    def exists(self, name):
        return os.path.exists(os.path.join(self.folder.name, name))

    def edits(self):
        return int(self.driver.find_element(By.ID, "qx-preview").get_attribute("data-qx-edit") or 0)

    def wait_drawn(self, since):
        """Waits until an edit after the one numbered since is drawn whole."""
        WebDriverWait(self.driver, 30).until(lambda d: self.edits() > since)
        self.wait_done()

    def load(self, query=""):
        """Opens the page afresh (past the browser's question when the page
        held unsaved edits)."""
        try:
            self.driver.get(self.server.address + query)
        except UnexpectedAlertPresentException:
            pass
        try:
            self.driver.switch_to.alert.accept()
        except Exception:
            pass
        self.wait_done()

    def question(self):
        """The page's question on show, or None."""
        shown = [e for e in self.driver.find_elements(By.CSS_SELECTOR, "[data-qx-confirm]")
                 if e.is_displayed()]
        return shown[0] if shown else None

    def answer(self, reply):
        """Waits for the page's question, answers it; returns its text."""
        box = WebDriverWait(self.driver, 10).until(lambda d: self.question())
        text = box.get_attribute("data-qx-confirm")
        self.assertTrue(text)
        self.assertIn(text, box.text)
        box.find_element(By.CSS_SELECTOR, '[data-qx-answer="%s"]' % reply).click()
        WebDriverWait(self.driver, 10).until(lambda d: not self.question())
        return text

    def status(self):
        return self.driver.find_element(By.ID, "qx-status").text

    def wait_status(self, text):
        WebDriverWait(self.driver, 10).until(lambda d: text in self.status())

    def clear_status(self):
        """Blanks the bar's message, so that the next one can be waited for."""
        self.driver.execute_script("document.getElementById('qx-status').textContent = ''")

    def name_field(self):
        return self.driver.find_element(By.ID, "qx-save-name")

    def files_menu(self):
        return self.driver.find_element(By.ID, "qx-files")

    def render_recipe(self, recipe, *options):
        """The picture qxtex render makes of a recipe."""
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "recipe.json")
            with open(path, "w") as f:
                json.dump(recipe, f)
            out = os.path.join(work, "out.png")
            run("render", path, "-o", out, "--size", "512", "-q", *options)
            with open(out, "rb") as f:
                return png_pixels(f.read())

    def click_strip(self, where):
        strip = WebDriverWait(self.driver, 10).until(lambda d: d.find_element(By.ID, "qx-strip"))
        self.driver.execute_script("""
            const s = arguments[0], r = s.getBoundingClientRect();
            s.dispatchEvent(new MouseEvent('click', {bubbles: true,
              clientX: r.left + r.width * arguments[1], clientY: r.top + 5}));""", strip, where)

    def pin_marks(self):
        return [m.get_attribute("aria-label")
                for m in self.driver.find_elements(By.CSS_SELECTOR, ".pins button")]

    def select_layer(self, index):
        self.driver.find_elements(By.CSS_SELECTOR, "#qx-layer-list li button")[index].click()

    def fetch(self, path, method="GET", body=None, token=True):
        """A request from the page: {status, json (or None), disposition, bytes}."""
        return self.driver.execute_async_script("""
            const [path, method, body, token, done] = arguments;
            const headers = token ? {'X-QX-Token': sessionStorage.getItem('qx-token')} : {};
            if (body) headers['Content-Type'] = 'application/json';
            fetch(path, {method, headers, body: body ? JSON.stringify(body) : undefined})
              .then(async (r) => {
                const bytes = new Uint8Array(await r.arrayBuffer());
                let json = null;
                try { json = JSON.parse(new TextDecoder().decode(bytes)); } catch (e) {}
                done({status: r.status, json, bytes: bytes.length,
                      type: r.headers.get('Content-Type'),
                      disposition: r.headers.get('Content-Disposition')});
              });""", path, method, body, token)

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def chord(self, *keys):
        """The last key pressed while the others (Ctrl, Shift) are held."""
        chain = ActionChains(self.driver)
        for modifier in keys[:-1]:
            chain.key_down(modifier)
        chain.send_keys(keys[-1])
        for modifier in reversed(keys[:-1]):
            chain.key_up(modifier)
        chain.perform()

    def focus_body(self):
        self.driver.execute_script("document.activeElement && document.activeElement.blur()")

    def pin_colour(self, side="color"):
        """The chosen pin's colour as its fields show it: ("#rrggbb", alpha)."""
        d = self.driver
        return (d.find_element(By.CSS_SELECTOR, 'input[type=color][data-qx-pin-color="%s"]' % side)
                .get_attribute("value"),
                float(d.find_element(By.CSS_SELECTOR,
                                     'input[data-qx-pin-color="%s"][data-qx-part="alpha"]' % side)
                      .get_attribute("value")))

    def pin_places(self):
        """The places of the pins, from their markers."""
        return [float(label.split(" at ")[1]) for label in self.pin_marks()]

    def test_edit_undo_save_reload(self):
        d = self.driver
        d.get_log("browser")  # what the tests before this one logged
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

    def test_preset_open_and_new_keep_files_and_address(self):
        d = self.driver
        self.write("rusty.json", json.loads(run("info", "--json", "preset:granite")))
        kept = self.read("rusty.json")
        self.load("&file=rusty.json")
        self.assertTrue(d.current_url.endswith("/?file=rusty.json"), d.current_url)

        # A preset loaded has no file: Save asks for a name rather than
        # writing the preset into rusty.json.
        before = self.edits()
        self.set_value(d.find_element(By.CSS_SELECTOR, "select[data-qx-preset]"), "wood")
        self.action("open-preset")
        self.wait_drawn(before)
        self.assertIsNone(self.question())
        self.assertEqual(self.name_field().get_attribute("value"), "")
        self.assertEqual(self.files_menu().get_attribute("value"), "")
        self.assertNotIn("rusty", d.title)
        self.assertNotIn("file=", d.current_url)
        self.assertNotIn("token", d.current_url)
        self.shot("preset")
        ActionChains(d).key_down(Keys.CONTROL).send_keys("s").key_up(Keys.CONTROL).perform()
        self.wait_status("name")
        self.assertEqual(self.read("rusty.json"), kept)
        self.action("save")
        self.wait_status("name")
        self.assertEqual(self.read("rusty.json"), kept)
        # Given a name, it is saved there, and the page names the file.
        self.set_value(self.name_field(), "plank.json")
        self.action("save")
        self.wait_status("Saved")
        self.assertEqual(self.saved("plank.json")["layers"][0]["kind"], "Wood")
        self.assertEqual(self.read("rusty.json"), kept)
        self.assertTrue(d.current_url.endswith("/?file=plank.json"), d.current_url)
        self.assertEqual(self.files_menu().get_attribute("value"), "plank.json")

        # Unsaved edits: Open asks first; "no" keeps them and their history.
        before = self.edits()
        self.set_value(self.control("Turbulence", "layer", 0), "0.33")
        self.wait_drawn(before)
        edited = self.preview()
        self.set_value(self.files_menu(), "rusty.json")
        self.action("open")
        self.answer("no")
        self.assertEqual(self.control("Turbulence", "layer", 0).get_attribute("value"), "0.33")
        self.assertEqual(self.name_field().get_attribute("value"), "plank.json")
        self.assertEqual(self.files_menu().get_attribute("value"), "plank.json")
        self.assertTrue(d.current_url.endswith("/?file=plank.json"), d.current_url)
        self.assertClose(self.preview(), edited)
        before = self.edits()
        self.action("undo")
        self.wait_drawn(before)
        self.assertEqual(self.control("Turbulence", "layer", 0).get_attribute("value"), "0.1")
        before = self.edits()
        self.action("redo")
        self.wait_drawn(before)
        # "yes" opens the file, and the address names it.
        self.set_value(self.files_menu(), "rusty.json")
        before = self.edits()
        self.action("open")
        self.answer("yes")
        self.wait_drawn(before)
        self.assertEqual(self.name_field().get_attribute("value"), "rusty.json")
        self.assertTrue(d.current_url.endswith("/?file=rusty.json"), d.current_url)
        self.assertEqual(self.saved("plank.json")["layers"][0].get("Turbulence", 0.1), 0.1)
        # Nothing unsaved: Open asks nothing; a reload opens the same file.
        self.set_value(self.files_menu(), "plank.json")
        before = self.edits()
        self.action("open")
        self.wait_drawn(before)
        self.assertIsNone(self.question())
        self.assertTrue(d.current_url.endswith("/?file=plank.json"), d.current_url)
        d.refresh()
        self.wait_done()
        self.assertEqual(self.name_field().get_attribute("value"), "plank.json")
        self.assertEqual(self.control("Color Shader Type", "layer", 0, "select").get_attribute("value"), "4")

        # Load preset with unsaved edits asks too.
        before = self.edits()
        self.set_value(self.control("Turbulence", "layer", 0), "0.4")
        self.wait_drawn(before)
        self.set_value(d.find_element(By.CSS_SELECTOR, "select[data-qx-preset]"), "marble")
        self.action("open-preset")
        self.shot("question")
        self.answer("no")
        self.assertEqual(self.control("Turbulence", "layer", 0).get_attribute("value"), "0.4")
        before = self.edits()
        self.action("open-preset")
        self.answer("yes")
        self.wait_drawn(before)
        self.assertEqual(self.name_field().get_attribute("value"), "")
        self.assertNotIn("file=", d.current_url)
        self.assertNotIn("token", d.current_url)
        self.assertEqual(self.control("Color Shader Type", "layer", 0, "select").get_attribute("value"), "3")

        # New: the library's new texture, after the same question.
        before = self.edits()
        self.set_value(self.control("Turbulence", "layer", 0), "0.5")
        self.wait_drawn(before)
        before = self.edits()
        self.action("new")
        self.answer("yes")
        self.wait_drawn(before)
        self.assertEqual(self.name_field().get_attribute("value"), "")
        self.assertEqual(self.files_menu().get_attribute("value"), "")
        self.assertNotIn("file=", d.current_url)
        self.assertEqual(len(d.find_elements(By.CSS_SELECTOR, "#qx-layer-list li")), 1)
        self.assertEqual(self.control("Color Shader Type", "layer", 0, "select").get_attribute("value"), "1")
        self.assertClose(self.preview(), self.render_recipe({}))

    def test_new_layers_hold_the_defaults(self):
        d = self.driver
        self.write("layers.json", json.loads(run("info", "--json", "preset:marble")))
        self.load("&file=layers.json")
        for action in ["add-layer", "insert-layer"]:
            before = self.edits()
            self.action(action)
            self.wait_drawn(before)
            # The new layer is the current one, at index 1 either way.
            self.assertEqual(d.find_elements(By.CSS_SELECTOR, "#qx-layer-list li")[1]
                             .get_attribute("aria-current"), "true")
            for axis in "XYZ":
                self.assertEqual(self.control("Scale (%s)" % axis, "layer", 1).get_attribute("value"), "1")
            self.assertEqual(self.control("Contrast", "layer", 1).get_attribute("value"), "1")
            self.assertEqual(self.control("Magnification", "layer", 1).get_attribute("value"), "1")
            tiling = self.control("Tiling (0=off 1=on)", "layer", 1)
            self.assertFalse(tiling.is_selected())
            self.assertEqual(self.pin_marks(), ["Pin 0 at 0", "Pin 1 at 1"])
            # A kind that shows its settings: the controls set what they show.
            before = self.edits()
            self.set_value(self.control("Color Shader Type", "layer", 1, "select"), "2")
            self.wait_drawn(before)
            before = self.edits()
            self.set_value(self.control("Scale (Y)", "layer", 1), "4")
            self.wait_drawn(before)
            before = self.edits()
            self.control("Tiling (0=off 1=on)", "layer", 1).click()
            self.wait_drawn(before)
            self.assertTrue(self.control("Tiling (0=off 1=on)", "layer", 1).is_selected())
            # A click on the strip adds an inner pin between the end pins.
            before = self.edits()
            self.click_strip(0.3)
            self.wait_drawn(before)
            marks = self.pin_marks()
            self.assertEqual([marks[0], marks[2]], ["Pin 0 at 0", "Pin 2 at 1"])
            self.assertAlmostEqual(float(marks[1].split(" at ")[1]), 0.3, delta=0.005)
            self.set_value(self.name_field(), "new-%s.json" % action)
            self.action("save-as")
            self.wait_status("Saved new-%s.json" % action)
            layer = self.saved("new-%s.json" % action)["layers"][1]
            self.assertEqual(layer["Scale"], [1.0, 4.0, 1.0], action)
            self.assertEqual(layer["Tiling (0=off 1=on)"], 1, action)
            self.assertEqual([p["at"] for p in layer["pins"]], [0, float(marks[1].split(" at ")[1]), 1], action)
            self.assertClose(self.preview(), self.render_recipe(self.saved("new-%s.json" % action)))
        self.shot("new-layer")

        # An error shows beside the control that caused it, and in the bar.
        picture = self.control("Picture File", "layer", 1)
        d.execute_script("arguments[0].scrollIntoView({block: 'center'})", picture)
        before = self.edits()
        self.set_value(picture, "../outside.png")
        WebDriverWait(d, 30).until(lambda d: self.edits() > before and d.find_element(
            By.ID, "qx-preview").get_attribute("data-qx-state") == "error")
        beside = d.execute_script("""
            const box = arguments[0].closest('.setting');
            const note = box && box.querySelector('[data-qx-error]');
            if (!note) return null;
            const r = note.getBoundingClientRect();
            return {text: note.textContent, seen: r.top >= 0 && r.bottom <= innerHeight && r.height > 0};""",
                                  self.control("Picture File", "layer", 1))
        self.assertIsNotNone(beside)
        self.assertIn("not a file of the served folder", beside["text"])
        self.assertTrue(beside["seen"])
        self.assertIn("not a file of the served folder", self.status())
        bar = d.find_element(By.ID, "qx-status").rect
        self.assertGreaterEqual(bar["y"] - d.execute_script("return scrollY"), 0)
        self.shot("error")
        before = self.edits()
        self.action("undo")
        self.wait_drawn(before)
        self.assertEqual(d.find_elements(By.CSS_SELECTOR, "[data-qx-error]"), [])

    def test_pin_colours_keep_their_alpha(self):
        d = self.driver
        self.write("veiled.json", VEILED)
        self.load("&file=veiled.json")
        d.find_element(By.CSS_SELECTOR, '.pins button[aria-label="Pin 0 at 0"]').click()
        alpha = WebDriverWait(d, 10).until(lambda d: d.find_element(
            By.CSS_SELECTOR, 'input[data-qx-pin-color="color"][data-qx-part="alpha"]'))
        self.assertAlmostEqual(float(alpha.get_attribute("value")), 128 / 255, delta=0.005)
        d.execute_script("arguments[0].scrollIntoView({block: 'center'})", alpha)
        self.shot("pin-alpha")

        def first_pin():
            """The first pin's colour as the page saves it (as veiled-out.json,
            the page's file once saved)."""
            self.clear_status()
            if self.exists("veiled-out.json"):
                self.action("save")
            else:
                self.set_value(self.name_field(), "veiled-out.json")
                self.action("save-as")
            self.wait_status("Saved")
            color = self.saved("veiled-out.json")["layers"][0]["pins"][0]["color"]
            if isinstance(color, str):
                color = [int(color[i:i + 2], 16) / 255 for i in range(1, len(color), 2)] + [1]
            return color[:4]

        # A new colour keeps the pin's alpha.
        before = self.edits()
        self.set_value(d.find_element(By.CSS_SELECTOR, 'input[type=color][data-qx-pin-color="color"]'),
                       "#ff0000")
        self.wait_drawn(before)
        r, g, b, a = first_pin()
        self.assertEqual((r, g, b), (1, 0, 0))
        self.assertAlmostEqual(a, 128 / 255, delta=0.005)
        self.assertClose(self.preview(), self.render_recipe(self.saved("veiled-out.json")))
        # The alpha field sets it.
        before = self.edits()
        self.set_value(d.find_element(
            By.CSS_SELECTOR, 'input[data-qx-pin-color="color"][data-qx-part="alpha"]'), "0")
        self.wait_drawn(before)
        self.assertEqual(first_pin()[3], 0)
        self.assertClose(self.preview(), self.render_recipe(self.saved("veiled-out.json")))
        # An inner pin made a hard step has an alpha beside each of its colours.
        self.click_strip(0.5)
        WebDriverWait(d, 10).until(lambda d: len(self.pin_marks()) == 3)
        d.find_element(By.CSS_SELECTOR, '[data-qx-action="hard-step"]').click()
        for side in ["left", "right"]:
            WebDriverWait(d, 10).until(lambda d: d.find_elements(
                By.CSS_SELECTOR, 'input[data-qx-pin-color="%s"][data-qx-part="alpha"]' % side))

    def test_view_follows_the_selected_layer(self):
        d = self.driver
        self.write("layered.json", LAYERED)
        self.load("&file=layered.json")
        replaced = json.loads(json.dumps(LAYERED))
        replaced["layers"][0]["Transfer Mode"] = "Replace"

        def alone(layer):
            return self.render_recipe({**replaced, "view": {"mode": 2, "layer": layer}})

        # Alone, a Multiply layer shows as Replace would show it, not black.
        before = self.edits()
        self.set_value(d.find_element(By.ID, "qx-view-mode"), "2")
        self.wait_drawn(before)
        self.assertClose(self.preview(), alone(0))
        self.assertNotEqual(self.preview(), self.render_recipe({**LAYERED, "view": {"mode": 2, "layer": 0}}))
        self.shot("alone")
        # The view follows the layer chosen.
        before = self.edits()
        self.select_layer(1)
        self.wait_drawn(before)
        self.assertClose(self.preview(), alone(1))
        before = self.edits()
        self.select_layer(0)
        self.wait_drawn(before)
        self.assertClose(self.preview(), alone(0))
        before = self.edits()
        self.set_value(d.find_element(By.ID, "qx-view-mode"), "1")
        self.wait_drawn(before)
        self.assertClose(self.preview(), self.render_recipe({**LAYERED, "view": {"mode": 1, "layer": 0}}))
        before = self.edits()
        self.select_layer(1)
        self.wait_drawn(before)
        self.assertClose(self.preview(), self.render_recipe({**LAYERED, "view": {"mode": 1, "layer": 1}}))
        # What is saved is the texture's own transfer mode, with the view.
        self.set_value(self.name_field(), "layered-out.json")
        self.action("save-as")
        self.wait_status("Saved")
        saved = self.saved("layered-out.json")
        self.assertEqual(saved["view"], {"mode": 1, "layer": 1})
        self.assertEqual(saved["layers"][0]["Transfer Mode"], "Multiply")

    def test_drag_shows_whole_pictures(self):
        """While a slider is dragged, the preview shows whole pictures of
        edits on the way (a newer edit does not stop every drawing before it
        is done), always in the order of the edits; the drag ends on the
        whole picture of its last edit, the one qxtex render makes of what
        is saved."""
        d = self.driver
        self.write("drag.json", json.loads(run("info", "--json", "preset:tiling-stone")))
        self.load("&file=drag.json")
        slider = d.find_element(
            By.CSS_SELECTOR, 'input[type=range][data-qx-attr="Turbulence"][data-qx-scope="layer"]')
        before = self.edits()
        # 30 input events 16 ms apart, each a value of its own; every picture
        # the preview loads is noted as [edit, step].
        during, last = d.execute_async_script("""
            const [slider, done] = arguments;
            const img = document.getElementById('qx-preview');
            window.qxDragFrames = [];
            img.addEventListener('load', () => window.qxDragFrames.push(
              [Number(img.dataset.qxShown), Number(img.dataset.qxShownStep)]));
            const low = Number(slider.min), high = Number(slider.max);
            let i = 0;
            const move = () => {
              slider.value = low + (high - low) * (0.2 + 0.02 * i);
              slider.dispatchEvent(new Event('input', {bubbles: true}));
              if (++i < 30) return setTimeout(move, 16);
              done([window.qxDragFrames.slice(), Number(img.dataset.qxEdit)]);
            };
            move();""", slider)
        self.assertEqual(last, before + 30)
        self.assertTrue([f for f in during if f[1] == 1 and before < f[0] < last],
                        "no whole picture shown during the drag: %s" % during)
        self.wait_done()
        img = d.find_element(By.ID, "qx-preview")
        self.assertEqual(img.get_attribute("data-qx-shown"), str(last))
        self.assertEqual(img.get_attribute("data-qx-shown-step"), "1")
        frames = d.execute_script("return window.qxDragFrames")
        self.assertEqual(frames[-1], [last, 1])
        # Never back: a later picture is of a newer edit, or finer.
        for a, b in zip(frames, frames[1:]):
            self.assertTrue(b[0] > a[0] or (b[0] == a[0] and b[1] < a[1]), frames)
        self.set_value(self.name_field(), "drag-out.json")
        self.action("save-as")
        self.wait_status("Saved drag-out.json")
        self.assertClose(self.preview(), self.render_recipe(self.saved("drag-out.json")))

    def test_save_as_and_export_ask_before_replacing(self):
        d = self.driver
        self.write("stone.json", json.loads(run("info", "--json", "preset:granite")))
        self.write("taken.json", json.loads(run("info", "--json", "preset:wood")))
        for name in ["shot.png", "pic-normal.png"]:
            with open(os.path.join(self.folder.name, name), "wb") as f:
                f.write(b"kept")
        taken = self.read("taken.json")
        self.load("&file=stone.json")

        self.set_value(self.name_field(), "taken.json")
        self.action("save-as")
        self.assertIn("taken.json", self.answer("no"))
        self.assertEqual(self.read("taken.json"), taken)
        self.assertNotIn("Saved", self.status())
        self.action("save-as")
        self.answer("yes")
        self.wait_status("Saved")
        self.assertEqual(self.saved("taken.json")["layers"][0]["kind"], "Granite")
        self.assertTrue(d.current_url.endswith("/?file=taken.json"), d.current_url)
        # A name that is free is written at once.
        self.set_value(self.name_field(), "fresh.json")
        self.action("save-as")
        self.wait_status("Saved fresh.json")
        self.assertIsNone(self.question())

        for field, value in [("qx-export-width", "64"), ("qx-export-height", "64")]:
            self.set_value(d.find_element(By.ID, field), value)
        self.set_value(d.find_element(By.ID, "qx-export-name"), "shot.png")
        self.action("export")
        self.assertIn("shot.png", self.answer("no"))
        self.assertEqual(self.read("shot.png"), b"kept")
        self.action("export")
        self.answer("yes")
        self.wait_status("Wrote shot.png")
        with Image.open(os.path.join(self.folder.name, "shot.png")) as picture:
            self.assertEqual(picture.size, (64, 64))
        # A map beside the picture counts too.
        self.set_value(d.find_element(By.ID, "qx-export-name"), "pic.png")
        d.find_element(By.CSS_SELECTOR, '.qx-map[value="normal"]').click()
        self.action("export")
        self.assertIn("pic-normal.png", self.answer("no"))
        self.assertEqual(self.read("pic-normal.png"), b"kept")
        self.assertFalse(self.exists("pic.png"))
        self.set_value(d.find_element(By.ID, "qx-export-name"), "other.png")
        self.action("export")
        self.wait_status("Wrote other.png, other-normal.png")
        self.assertIsNone(self.question())

    def test_new_variation(self):
        """A new variation draws the texture from the next seed, as
        qxtex render --seed does; undo goes back a seed."""
        self.write("varied.json", json.loads(run("info", "--json", "preset:marble")))
        self.load("&file=varied.json")
        path = os.path.join(self.folder.name, "varied.json")
        shown = []
        for seed in ["1", "2"]:
            before = self.edits()
            self.action("new-variation")
            self.wait_drawn(before)
            with tempfile.TemporaryDirectory() as work:
                out = os.path.join(work, "out.png")
                run("render", path, "-o", out, "--size", "512", "-q", "--seed", seed)
                with open(out, "rb") as f:
                    shown.append(self.preview())
                    self.assertClose(shown[-1], png_pixels(f.read()))
        self.assertNotEqual(shown[0], shown[1])
        before = self.edits()
        self.action("undo")
        self.wait_drawn(before)
        self.assertClose(self.preview(), shown[0])

    def test_seamless_tile_switch(self):
        """The switch beside the 2 x 2 view draws the seamless tile, as
        qxtex render --tile does, and is kept in the recipe saved."""
        d = self.driver
        self.write("tiled.json", json.loads(run("info", "--json", "preset:marble")))
        self.load("&file=tiled.json")
        plain = self.preview()
        before = self.edits()
        d.find_element(By.ID, "qx-tile").click()
        self.wait_drawn(before)
        tiled = self.preview()
        self.assertNotEqual(plain, tiled)
        path = os.path.join(self.folder.name, "tiled.json")
        with tempfile.TemporaryDirectory() as work:
            out = os.path.join(work, "out.png")
            run("render", path, "-o", out, "--size", "512", "-q", "--tile")
            with open(out, "rb") as f:
                self.assertClose(tiled, png_pixels(f.read()))
        self.action("save")
        WebDriverWait(d, 10).until(lambda d: self.saved("tiled.json").get("tile") is True)
        before = self.edits()
        d.find_element(By.ID, "qx-tile").click()
        self.wait_drawn(before)
        self.assertClose(self.preview(), plain)

    def test_each_setting_shown_once(self):
        """A place's list of settings that names a setting twice (the server
        once listed a light's Location twice) still gives one control each:
        here every list the page asks for answers each setting twice."""
        d = self.driver
        doubled = d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            const fetched = window.fetch;
            window.fetch = async (...args) => {
              const answer = await fetched(...args);
              if (!String(args[0]).startsWith('/api/settings')) return answer;
              const list = await answer.json();
              return new Response(JSON.stringify(list.flatMap((s) => [s, s])),
                                  {headers: {'Content-Type': 'application/json'}});
            };"""})
        try:
            self.write("once.json", json.loads(run("info", "--json", "preset:marble")))
            self.load("&file=once.json")
            for tab in ["layer", "bump", "lights", "global"]:
                d.find_element(By.CSS_SELECTOR, '[data-qx-tab="%s"]' % tab).click()
                WebDriverWait(d, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#qx-panel .setting"))
                twice = d.execute_script("""
                    const twice = [];
                    for (const place of document.querySelectorAll('#qx-panel fieldset')) {
                      const seen = new Set();
                      for (const box of place.querySelectorAll('.setting')) {
                        const name = box.querySelector('[data-qx-attr]').dataset.qxAttr.replace(/ \\([XYZ]\\)$/, '');
                        if (seen.has(name)) twice.push(place.firstChild.textContent + ': ' + name);
                        seen.add(name);
                      }
                    }
                    return twice;""")
                self.assertEqual(twice, [], tab)
                self.shot("once-" + tab)
            # The one control of a light's Location sets it.
            d.find_element(By.CSS_SELECTOR, '[data-qx-tab="lights"]').click()
            WebDriverWait(d, 10).until(lambda d: d.find_elements(
                By.CSS_SELECTOR, '[data-qx-attr="Location (X)"][data-qx-scope="light"]'))
            before = self.edits()
            self.set_value(self.control("Location (X)", "light", 1), "-5")
            self.wait_drawn(before)
            self.set_value(self.name_field(), "once-out.json")
            self.action("save-as")
            self.wait_status("Saved once-out.json")
            self.assertEqual(self.saved("once-out.json")["lights"][0]["Location"][0], -5)
        finally:
            d.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", doubled)

    def test_a_panel_drawn_late_never_covers_a_later_one(self):
        """A panel waiting for its settings from a busy server does not come
        up over the panel of a later click: here the bump's settings come a
        second and a half late, and the layer tab is clicked meanwhile."""
        d = self.driver
        late = d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            const fetched = window.fetch;
            window.qxLate = 0;
            window.fetch = async (...args) => {
              const answer = await fetched(...args);
              if (String(args[0]).startsWith('/api/settings?scope=bump')) {
                await new Promise((r) => setTimeout(r, 1500));
                window.qxLate += 1;
              }
              return answer;
            };"""})
        try:
            self.write("late.json", json.loads(run("info", "--json", "preset:marble")))
            self.load("&file=late.json")
            d.find_element(By.CSS_SELECTOR, '[data-qx-tab="bump"]').click()
            d.find_element(By.CSS_SELECTOR, '[data-qx-tab="layer"]').click()
            WebDriverWait(d, 20).until(lambda d: d.execute_script("return window.qxLate") >= 1)
            time.sleep(0.5)
            panel = d.find_element(By.ID, "qx-panel")
            self.assertTrue(panel.find_elements(By.CSS_SELECTOR, '[data-qx-attr="Color Shader Type"]'))
            self.assertFalse(panel.find_elements(By.CSS_SELECTOR, '[data-qx-attr="Bump Shader Type"]'))
        finally:
            d.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", late)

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
        for action in ["add-layer", "delete-layer", "undo", "redo", "save", "save-as", "open", "export",
                       "open-preset", "new", "new-variation"]:
            self.assertEqual(len(d.find_elements(By.CSS_SELECTOR, '[data-qx-action="%s"]' % action)), 1, action)
        self.assertTrue(d.find_element(By.CSS_SELECTOR, "select[data-qx-preset]").get_attribute("value"))
        width = d.execute_script("return document.documentElement.scrollWidth")
        self.assertLessEqual(width, 1024)


    # The colour map: new pins, drags, typed numbers and automatic maps.

    def test_a_new_pin_takes_the_colour_the_map_has_there(self):
        self.write("stepped.json", STEPPED)
        for where, colour, alpha in [(0.25, (128, 0, 128), 1.0), (0.75, (0, 255, 0), 0.5)]:
            self.load("&file=stepped.json")
            before = self.edits()
            self.click_strip(where)
            self.wait_drawn(before)
            shown, shown_alpha = self.pin_colour()
            rgb = tuple(int(shown[i:i + 2], 16) for i in (1, 3, 5))
            self.assertLessEqual(max(abs(a - b) for a, b in zip(rgb, colour)), 2, (where, shown))
            self.assertAlmostEqual(shown_alpha, alpha, delta=0.01)

    def test_dragging_a_pin_redraws_as_it_moves_and_is_one_step(self):
        d = self.driver
        self.write("dragged.json", STEPPED)
        self.load("&file=dragged.json")
        strip_pixel = """
            const s = document.getElementById('qx-strip');
            return [...s.getContext('2d').getImageData(s.width * 0.4, 14, 1, 1).data];"""
        before_pixel = d.execute_script(strip_pixel)
        mark = d.find_element(By.CSS_SELECTOR, '.pins [data-qx-pin="1"]')
        width = d.find_element(By.ID, "qx-strip").rect["width"]
        before = self.edits()
        chain = ActionChains(d).click_and_hold(mark)
        for _ in range(4):
            chain.move_by_offset(-round(width * 0.05), 0)
        chain.perform()
        try:
            # Still held: the preview and the strip follow the pin.
            WebDriverWait(d, 10).until(lambda d: self.edits() > before)
            self.assertNotEqual(d.execute_script(strip_pixel), before_pixel)
        finally:
            ActionChains(d).release().perform()
        self.wait_done()
        self.assertAlmostEqual(self.pin_places()[1], 0.3, delta=0.03)
        self.assertAlmostEqual(self.pin_places()[1], 0.3, delta=0.03)
        # One step of the history for the whole drag.
        before = self.edits()
        self.action("undo")
        self.wait_drawn(before)
        self.assertEqual(self.pin_places(), [0, 0.5, 1])
        self.assertEqual(d.execute_script(strip_pixel), before_pixel)

    def test_a_number_typed_is_one_step_of_the_history(self):
        d = self.driver
        self.write("typed.json", json.loads(run("info", "--json", "preset:marble")))
        self.load("&file=typed.json")
        field = self.control("Turbulence", "layer", 0)
        start = field.get_attribute("value")
        field.click()
        self.chord(Keys.CONTROL, "a")
        before = self.edits()
        self.keys("1", "2", "3")
        WebDriverWait(d, 10).until(lambda d: self.edits() >= before + 3)
        self.wait_done()
        self.chord(Keys.CONTROL, "z")
        WebDriverWait(d, 10).until(
            lambda d: self.control("Turbulence", "layer", 0).get_attribute("value") == start)
        self.wait_done()
        # Nothing more to undo: the three keys made one step.
        self.action("undo")
        self.assertEqual(self.control("Turbulence", "layer", 0).get_attribute("value"), start)
        self.chord(Keys.CONTROL, "y")
        WebDriverWait(d, 10).until(
            lambda d: self.control("Turbulence", "layer", 0).get_attribute("value") == "123")
        # A slider dragged is one step as well.
        self.load("&file=typed.json")
        slider = d.find_element(By.CSS_SELECTOR, 'input[type=range][data-qx-attr="Turbulence"]')
        d.execute_script("arguments[0].scrollIntoView({block: 'center'})", slider)
        before = self.edits()
        chain = ActionChains(d).click_and_hold(slider)
        for _ in range(4):
            chain.move_by_offset(12, 0)
        chain.release().perform()
        WebDriverWait(d, 10).until(lambda d: self.edits() >= before + 3)
        self.wait_done()
        self.assertNotEqual(self.control("Turbulence", "layer", 0).get_attribute("value"), start)
        before = self.edits()
        self.action("undo")
        self.wait_drawn(before)
        self.assertEqual(self.control("Turbulence", "layer", 0).get_attribute("value"), start)
        # The keys of a pin's marker move it; the presses are one step too.
        self.write("typed-pins.json", STEPPED)
        self.load("&file=typed-pins.json")
        d.find_element(By.CSS_SELECTOR, '.pins [data-qx-pin="1"]').click()
        for _ in range(3):
            before = self.edits()
            self.keys(Keys.ARROW_RIGHT)
            self.wait_drawn(before)
        self.assertAlmostEqual(self.pin_places()[1], 0.53, delta=1e-9)
        self.assertEqual(d.switch_to.active_element.get_attribute("data-qx-pin"), "1")
        before = self.edits()
        self.action("undo")
        self.wait_drawn(before)
        self.assertEqual(self.pin_places(), [0, 0.5, 1])

    def test_automatic_maps_have_names_colours_and_a_pin_list(self):
        d = self.driver
        self.write("auto.json", json.loads(run("info", "--json", "preset:marble")))
        self.load("&file=auto.json")
        names = [o.text for o in d.find_elements(By.CSS_SELECTOR, "#qx-auto-mode option")]
        self.assertEqual(len(names), 17)
        self.assertEqual(len(set(names)), 17)
        for m, name in enumerate(names):
            self.assertNotIn("mode", name)
            self.assertTrue(name.endswith("(%d)" % m), name)
        # The two colours beside the menu make the map, not the layer's greys.
        for k, colour in [(1, "#ff0000"), (2, "#0000ff")]:
            self.set_value(d.find_element(By.CSS_SELECTOR, '[data-qx-auto-color="%d"]' % k), colour, "input")
        before = self.edits()
        d.find_element(By.CSS_SELECTOR, '[data-qx-action="auto-color"]').click()
        self.wait_drawn(before)
        self.set_value(self.name_field(), "auto-out.json")
        self.action("save-as")
        self.wait_status("Saved")
        pins = self.saved("auto-out.json")["layers"][0]["pins"]
        colours = [p.get("color") for p in pins]
        self.assertEqual(colours[0][:7].lower(), "#ff0000", pins)
        self.assertEqual(colours[-1][:7].lower(), "#0000ff", pins)
        # Halving bands stack pins near the end: the list reaches each one.
        self.set_value(d.find_element(By.ID, "qx-auto-mode"), "2")
        before = self.edits()
        d.find_element(By.CSS_SELECTOR, '[data-qx-action="auto-color"]').click()
        self.wait_drawn(before)
        marks = self.pin_marks()
        entries = [o.text for o in d.find_elements(By.CSS_SELECTOR, "#qx-pin-list option[value]")
                   if o.get_attribute("value") != "-1"]
        self.assertEqual(len(entries), len(marks))
        self.assertGreater(len(marks), 8)
        self.assertEqual(entries[1], "1: at %.3f" % float(marks[1].split(" at ")[1]))
        last_inner = len(marks) - 2
        self.set_value(d.find_element(By.ID, "qx-pin-list"), str(last_inner))
        WebDriverWait(d, 10).until(lambda d: d.find_element(
            By.CSS_SELECTOR, '.pins [data-qx-pin="%d"]' % last_inner).get_attribute("aria-pressed") == "true")
        self.assertEqual(d.find_element(By.CSS_SELECTOR, "input[data-qx-pin-at]").get_attribute("data-qx-pin-at"),
                         str(last_inner))
        self.assertEqual(d.find_element(By.ID, "qx-pin-list").get_attribute("value"), str(last_inner))
        self.shot("auto-color")
        # The server refuses a colour that is none.
        recipe = self.saved("auto-out.json")
        answer = self.fetch("/api/autocolor", "POST", {"recipe": recipe, "layer": 0, "mode": 0, "colour1": "red"})
        self.assertEqual(answer["status"], 400)

    # The page around the preview.

    def test_preview_stays_in_view_and_the_colour_map_is_under_the_kind(self):
        d = self.driver
        self.write("tall.json", json.loads(run("info", "--json", "preset:marble")))
        self.load("&file=tall.json")
        # The colour map comes right after the kind menu, before the kind's settings.
        order = d.execute_script("""
            const box = document.querySelector('#qx-panel fieldset');
            const kind = box.querySelector('select[data-qx-attr="Color Shader Type"]');
            const map = document.getElementById('qx-colormap');
            const first = box.querySelector('.setting');
            return [Boolean(kind.compareDocumentPosition(map) & Node.DOCUMENT_POSITION_FOLLOWING),
                    Boolean(map.compareDocumentPosition(first) & Node.DOCUMENT_POSITION_FOLLOWING),
                    map.querySelectorAll('.pins button[data-qx-pin]').length ===
                      map.querySelectorAll('.pins button').length,
                    Boolean(map.querySelector('#qx-strip'))];""")
        self.assertEqual(order, [True, True, True, True])
        # The settings column scrolled to its end: a control there is edited
        # with the preview in view.
        d.execute_script("const s = document.querySelector('section.settings'); s.scrollTop = s.scrollHeight;")
        fields = d.find_elements(By.CSS_SELECTOR, '#qx-panel input[type=number][data-qx-scope="layer"]')
        last = fields[-1]
        last.click()
        before = self.edits()
        self.chord(Keys.CONTROL, "a")
        self.keys("2")
        self.wait_drawn(before)
        inside = d.execute_script("""
            const r = document.getElementById('qx-preview').getBoundingClientRect();
            const f = arguments[0].getBoundingClientRect();
            return [r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth,
                    f.top >= 0 && f.bottom <= innerHeight,
                    document.documentElement.scrollTop];""", last)
        self.assertEqual(inside, [True, True, 0])
        self.shot("settings-scrolled")

    def test_value_under_the_cursor(self):
        d = self.driver
        self.write("probe.json", json.loads(run("info", "--json", "preset:marble")))
        self.load("&file=probe.json")
        img = d.find_element(By.ID, "qx-preview")
        pixels = self.preview()

        frame = d.find_element(By.ID, "qx-frame")

        def probe(px, py):
            """Hovers px, py (CSS pixels from the top left of the frame's
            inside): the readout's pixel and text."""
            left, top = d.execute_script("""
                const f = arguments[0];
                f.scrollLeft = f.scrollTop = 0;
                const r = f.getBoundingClientRect();
                return [r.left + f.clientLeft, r.top + f.clientTop];""", frame)
            move = ActionBuilder(d)
            move.pointer_action.move_to_location(round(left + px), round(top + py))
            move.perform()
            out = WebDriverWait(d, 10).until(lambda d: d.find_element(By.ID, "qx-pixel").text and
                                             d.find_element(By.ID, "qx-pixel"))
            return (int(out.get_attribute("data-qx-x")), int(out.get_attribute("data-qx-y"))), out.text

        def rgb(x, y, data=pixels):
            at = (y * 512 + x) * 3
            return tuple(data[at:at + 3])

        scale = 512 / img.rect["width"]
        (x, y), text = probe(100, 150)
        self.assertLessEqual(abs(x - 100 * scale), 3)
        self.assertLessEqual(abs(y - 150 * scale), 3)
        r, g, b = rgb(x, y)
        self.assertIn("%d, %d: #%02x%02x%02x (%d, %d, %d)" % (x, y, r, g, b, r, g, b), text)
        # Zoomed twice: the same place of the window is half as far in.
        self.set_value(d.find_element(By.ID, "qx-zoom"), "2")
        WebDriverWait(d, 20).until(lambda d: img.rect["width"] >= 1000)
        (zx, zy), text = probe(100, 150)
        self.assertLessEqual(abs(zx - 100 * 512 / img.rect["width"]), 3)
        self.assertLessEqual(abs(zy - 150 * 512 / img.rect["height"]), 3)
        self.assertIn("#%02x%02x%02x" % rgb(zx, zy), text)
        self.set_value(d.find_element(By.ID, "qx-zoom"), "1")
        # In the 2 x 2 view, a place of the second tile is the same pixel.
        d.find_element(By.ID, "qx-tiled").click()
        half = (frame.rect["width"] - 2) / 2
        (tx, ty), text = probe(half + 50, 40)
        self.assertLessEqual(abs(tx - 50 * 512 / half), 3)
        self.assertLessEqual(abs(ty - 40 * 512 / half), 3)
        self.assertIn("#%02x%02x%02x" % rgb(tx, ty), text)
        d.find_element(By.ID, "qx-tiled").click()
        # The maps: a normal as its vector, a height as its value (the view
        # stretches the relief over black to white and says over which).
        for name, form in [("normal", "normal ("), ("height", "height ")]:
            before = self.edits()
            d.find_element(By.CSS_SELECTOR, '[data-qx-map="%s"]' % name).click()
            self.wait_drawn(before)
            shown = self.preview()
            d.execute_script("document.getElementById('qx-pixel').textContent = ''")
            (x, y), text = probe(200, 60)
            r, g, b = rgb(x, y, shown)
            if name == "normal":
                expected = "normal (%s)" % ", ".join("%.3f" % (c / 255 * 2 - 1) for c in (r, g, b))
            else:
                stretch = re.search(r"height (\S+) \(the view stretches (\S+) \.\. (\S+)\)", text)
                self.assertIsNotNone(stretch, text)
                value, low, high = map(float, stretch.groups())
                self.assertLessEqual(low, high)
                self.assertAlmostEqual(value, low + r / 255 * (high - low), delta=1e-4 + (high - low) * 1e-3)
                expected = form
            self.assertIn(form, text)
            self.assertIn(expected, text)
        self.shot("pixel")

    def test_keyboard_shortcuts(self):
        d = self.driver
        self.write("keys.json", STEPPED)
        self.load("&file=keys.json")
        keys = d.find_element(By.ID, "qx-keys")
        listed = [r.get_attribute("data-qx-key") for r in d.find_elements(By.CSS_SELECTOR, "#qx-keys [data-qx-key]")]
        for shortcut in ["Ctrl+Z", "Ctrl+Shift+Z, Ctrl+Y", "Ctrl+S", "Ctrl+E", "PageUp", "PageDown",
                         "T", "1 … 8", "Delete", "?", "Escape"]:
            self.assertIn(shortcut, listed)
        self.action("keys")
        WebDriverWait(d, 20).until(lambda d: keys.is_displayed())
        self.shot("keys")
        self.keys(Keys.ESCAPE)
        WebDriverWait(d, 20).until(lambda d: not keys.is_displayed())
        self.focus_body()
        self.keys("?")
        WebDriverWait(d, 20).until(lambda d: keys.is_displayed())
        d.find_element(By.CSS_SELECTOR, '[data-qx-action="close-keys"]').click()
        WebDriverWait(d, 20).until(lambda d: not keys.is_displayed())

        def pressed():
            return d.find_element(By.CSS_SELECTOR, '[data-qx-map][aria-pressed="true"]').get_attribute("data-qx-map")

        def current():
            return [li.get_attribute("aria-current") for li in d.find_elements(By.CSS_SELECTOR, "#qx-layer-list li")]

        self.focus_body()
        for key, shown in [("2", "albedo"), ("5", "alpha"), ("8", "ao"), ("1", "lit")]:
            before = self.edits()
            self.keys(key)
            self.wait_drawn(before)
            self.assertEqual(pressed(), shown)
        self.keys("t")
        self.assertTrue(d.find_element(By.ID, "qx-tiled").is_selected())
        self.keys("t")
        self.assertFalse(d.find_element(By.ID, "qx-tiled").is_selected())
        self.keys(Keys.PAGE_DOWN)
        WebDriverWait(d, 20).until(lambda d: current() == ["false", "true"])
        self.keys(Keys.PAGE_UP)
        WebDriverWait(d, 20).until(lambda d: current() == ["true", "false"])
        # Typed into a field, the keys are the field's.
        field = self.control("Turbulence", "layer", 0)
        field.click()
        self.chord(Keys.CONTROL, "a")
        self.keys("2", "t", Keys.PAGE_DOWN)
        self.assertEqual(pressed(), "lit")
        self.assertFalse(d.find_element(By.ID, "qx-tiled").is_selected())
        self.assertEqual(current(), ["true", "false"])
        self.wait_done()
        # Delete deletes the chosen pin; Ctrl+Z brings it back, Ctrl+Shift+Z takes it again.
        # The pin is chosen from the pin list: the keys are under test here,
        # the marker's click in the tests of the colour map.
        self.focus_body()
        self.wait_done()
        self.set_value(d.find_element(By.ID, "qx-pin-list"), "1")
        try:
            WebDriverWait(d, 20).until(lambda d: d.find_elements(By.CSS_SELECTOR, "input[data-qx-pin-at]"))
        except TimeoutException:
            self.shot("pin-not-chosen")
            self.fail("no pin chosen; the panel shows: "
                      + d.find_element(By.ID, "qx-panel").text[:300].replace("\n", " | "))
        self.focus_body()
        before = self.edits()
        self.keys(Keys.DELETE)
        self.wait_drawn(before)
        self.assertEqual(self.pin_places(), [0, 1])
        before = self.edits()
        self.chord(Keys.CONTROL, "z")
        self.wait_drawn(before)
        self.assertEqual(self.pin_places(), [0, 0.5, 1])
        before = self.edits()
        self.chord(Keys.CONTROL, Keys.SHIFT, "z")
        self.wait_drawn(before)
        self.assertEqual(self.pin_places(), [0, 1])
        # Ctrl+E exports.
        self.set_value(d.find_element(By.ID, "qx-export-name"), "keyed.png")
        for field in ["qx-export-width", "qx-export-height"]:
            self.set_value(d.find_element(By.ID, field), "16")
        self.focus_body()
        self.clear_status()
        self.chord(Keys.CONTROL, "e")
        self.wait_status("Wrote keyed.png")

    # Presets and exports.

    def test_preset_thumbnails(self):
        d = self.driver
        self.write("thumbs.json", json.loads(run("info", "--json", "preset:marble")))
        self.load("&file=thumbs.json")
        presets = [o.get_attribute("value") for o in d.find_elements(By.CSS_SELECTOR, "select[data-qx-preset] option")]
        thumbs = [b.get_attribute("data-qx-preset-thumb")
                  for b in d.find_elements(By.CSS_SELECTOR, "button[data-qx-preset-thumb]")]
        self.assertEqual(thumbs, presets)
        first = d.find_element(By.CSS_SELECTOR, "button[data-qx-preset-thumb] img")
        WebDriverWait(d, 30).until(lambda d: first.get_attribute("data-qx-state") == "done")
        self.assertEqual(d.execute_script("return arguments[0].naturalWidth", first), 96)
        answer = self.fetch("/api/thumbnail?preset=wood")
        self.assertEqual((answer["status"], answer["type"]), (200, "image/png"))
        self.assertEqual(self.fetch("/api/thumbnail?preset=nothing")["status"], 404)
        self.assertIn("error", self.fetch("/api/thumbnail?preset=nothing")["json"])
        self.assertEqual(self.fetch("/api/thumbnail?preset=wood", token=False)["status"], 403)
        self.shot("thumbnails")
        # A click loads the preset, as Load preset does, and the menu follows.
        wood = d.find_element(By.CSS_SELECTOR, 'button[data-qx-preset-thumb="wood"]')
        d.execute_script("arguments[0].scrollIntoView()", wood)
        before = self.edits()
        wood.click()
        self.wait_drawn(before)
        self.assertIsNone(self.question())
        self.assertEqual(d.find_element(By.CSS_SELECTOR, "select[data-qx-preset]").get_attribute("value"), "wood")
        self.assertEqual(wood.get_attribute("aria-pressed"), "true")
        self.assertEqual(self.control("Color Shader Type", "layer", 0, "select").get_attribute("value"), "4")
        self.assertTrue(d.current_url.endswith("/?preset=wood"), d.current_url)
        # With edits unsaved it asks first.
        before = self.edits()
        self.set_value(self.control("Turbulence", "layer", 0), "0.4")
        self.wait_drawn(before)
        granite = d.find_element(By.CSS_SELECTOR, 'button[data-qx-preset-thumb="granite"]')
        d.execute_script("arguments[0].scrollIntoView()", granite)
        granite.click()
        self.answer("no")
        self.assertEqual(self.control("Turbulence", "layer", 0).get_attribute("value"), "0.4")
        before = self.edits()
        granite.click()
        self.answer("yes")
        self.wait_drawn(before)
        self.assertEqual(d.find_element(By.CSS_SELECTOR, "select[data-qx-preset]").get_attribute("value"), "granite")
        self.assertEqual(granite.get_attribute("aria-pressed"), "true")
        self.assertEqual(wood.get_attribute("aria-pressed"), "false")

    def test_export_normal_strength_and_convention(self):
        """The export's normal strength and convention give the normal map
        of qxtex render --normal-strength K --normal-convention directx."""
        d = self.driver
        self.write("bumpy.json", json.loads(run("info", "--json", "preset:cellular-stone")))
        self.load("&file=bumpy.json")
        self.set_value(d.find_element(By.ID, "qx-export-name"), "bumpy.png")
        self.set_value(d.find_element(By.ID, "qx-export-size"), "256")
        self.set_value(d.find_element(By.ID, "qx-normal-strength"), "2.5")
        self.set_value(d.find_element(By.ID, "qx-normal-convention"), "directx")
        d.find_element(By.CSS_SELECTOR, '.qx-map[value="normal"]').click()
        self.clear_status()
        self.action("export")
        self.wait_status("Wrote bumpy.png, bumpy-normal.png")
        with tempfile.TemporaryDirectory() as work:
            out = os.path.join(work, "out.png")
            run("render", os.path.join(self.folder.name, "bumpy.json"), "-o", out, "--size", "256",
                "-q", "--maps", "normal", "--normal-strength", "2.5", "--normal-convention", "directx")
            with open(os.path.join(work, "out-normal.png"), "rb") as f:
                self.assertEqual(self.read("bumpy-normal.png"), f.read())
        # The texture's own recipe is left as it was: the style is the export's.
        self.assertNotIn("normalStrength", self.saved("bumpy.json"))

    def test_export_sizes_progress_and_downloads(self):
        d = self.driver
        self.write("exported.json", json.loads(run("info", "--json", "preset:marble")))
        self.load("&file=exported.json")
        size = d.find_element(By.ID, "qx-export-size")
        self.assertEqual([o.get_attribute("value") for o in size.find_elements(By.TAG_NAME, "option")],
                         ["256", "512", "1024", "2048", "4096", "custom"])
        self.set_value(size, "256")
        for field in ["qx-export-width", "qx-export-height"]:
            self.assertEqual(d.find_element(By.ID, field).get_attribute("value"), "256")
        width = d.find_element(By.ID, "qx-export-width")
        width.click()
        self.chord(Keys.CONTROL, "a")
        self.keys("3", "0", "0")
        self.assertEqual(size.get_attribute("value"), "custom")
        # The progress bar shows while the export draws.
        d.execute_script("""
            window.qxSeen = [];
            const bar = document.getElementById('qx-export-progress');
            new MutationObserver(() => window.qxSeen.push([bar.hidden, Number(bar.value)]))
              .observe(bar, {attributes: true});""")
        self.set_value(d.find_element(By.ID, "qx-export-name"), "big.png")
        d.find_element(By.CSS_SELECTOR, '.qx-map[value="height"]').click()
        self.set_value(size, "2048")
        self.clear_status()
        self.action("export")
        self.wait_status("Wrote big.png, big-height.png")
        seen = d.execute_script("return window.qxSeen")
        self.assertTrue(any(not hidden for hidden, _ in seen), seen)
        self.assertFalse(d.find_element(By.ID, "qx-export-progress").is_displayed())
        with Image.open(os.path.join(self.folder.name, "big.png")) as picture:
            self.assertEqual(picture.size, (2048, 2048))
        links = [a.get_attribute("data-qx-download") for a in d.find_elements(By.CSS_SELECTOR, "#qx-downloads a")]
        self.assertEqual(links, ["big.png", "big-height.png"])
        # A download is the file of the folder, as an attachment, with the token only.
        got = self.fetch("/api/download?file=big-height.png")
        self.assertEqual(got["status"], 200)
        self.assertEqual(got["bytes"], len(self.read("big-height.png")))
        self.assertEqual(got["disposition"], 'attachment; filename="big-height.png"')
        for path, status in [("/api/download?file=../outside.png", 400),
                             ("/api/download?file=%2Fetc%2Fpasswd", 400),
                             ("/api/download?file=missing.png", 404),
                             ("/api/export-progress?job=999999", 404)]:
            self.assertEqual(self.fetch(path)["status"], status, path)
        self.assertEqual(self.fetch("/api/download?file=big.png", token=False)["status"], 403)
        # The server replaces no file unless told.
        kept = self.read("big.png")
        recipe = self.saved("exported.json")
        for path, body in [("/api/export", {"file": "big.png", "recipe": recipe, "width": 8, "height": 8}),
                           ("/api/save", {"file": "exported.json", "recipe": recipe})]:
            answer = self.fetch(path, "POST", body)
            self.assertEqual(answer["status"], 409, path)
            self.assertIn("exists", answer["json"]["error"])
        self.assertEqual(self.read("big.png"), kept)
        # A file that appeared after the page looked: the page asks again.
        d.execute_script("""
            const fetched = window.fetch;
            window.fetch = async (path, ...rest) => {
              if (String(path) !== '/api/files') return fetched(path, ...rest);
              return new Response(JSON.stringify({files: [], skipped: 0}),
                                  {headers: {'Content-Type': 'application/json'}});
            };""")
        d.find_element(By.CSS_SELECTOR, '.qx-map[value="height"]').click()
        self.set_value(size, "256")
        self.action("export")
        self.assertIn("big.png", self.answer("no"))
        self.assertEqual(self.read("big.png"), kept)
        self.clear_status()
        self.action("export")
        self.answer("yes")
        self.wait_status("Wrote big.png")
        with Image.open(os.path.join(self.folder.name, "big.png")) as picture:
            self.assertEqual(picture.size, (256, 256))
        # Stop ends an export early: nothing is written. (Sixty layers at
        # 4096 x 4096 take seconds even on many cores, far longer than the
        # stop.)
        heavy = self.saved("exported.json")
        heavy["layers"] = heavy["layers"] * 60
        self.write("heavy.json", heavy)
        self.load("&file=heavy.json")
        self.set_value(d.find_element(By.ID, "qx-export-name"), "halted.png")
        self.set_value(d.find_element(By.ID, "qx-export-size"), "4096")
        self.clear_status()
        self.action("export")
        stop = WebDriverWait(d, 10).until(lambda d: d.find_element(
            By.CSS_SELECTOR, '[data-qx-action="export-stop"]:not([hidden])'))
        # The bar moves with the drawing.
        bar = d.find_element(By.ID, "qx-export-progress")
        WebDriverWait(d, 20).until(lambda d: 0 < float(bar.get_attribute("value")) < 1)
        self.assertTrue(bar.is_displayed())
        stop.click()
        WebDriverWait(d, 20).until(lambda d: "Exporting" not in self.status())
        self.assertIn("the export was stopped", self.status())
        self.assertFalse(self.exists("halted.png"))
        self.assertFalse(d.find_element(By.ID, "qx-export-progress").is_displayed())


if __name__ == "__main__":
    QXTEX = sys.argv.pop(1)
    if len(sys.argv) > 1:
        SCREENSHOT = sys.argv.pop(1)
    unittest.main()
