"""Tests of `qxtex serve`'s server: the token, the confinement to its
folder, the bounds of requests, sessions drawing at once, hostile requests
and the recovery file written on a stop signal.
Usage: serve_test.py QXTEX"""
import gzip
import io
import json
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editor_server import EditorServer  # noqa: E402

QXTEX = None


def recipe_of(preset):
    return json.loads(subprocess.run([QXTEX, "info", "--json", "preset:" + preset],
                                     check=True, capture_output=True, text=True).stdout)


def largest_difference(a, b):
    return max(abs(x - y) for x, y in zip(a, b)) if len(a) == len(b) else 255


def pixels(png):
    return Image.open(io.BytesIO(png)).convert("RGB").tobytes()


class ServerTest(unittest.TestCase):
    def setUp(self):
        self.outside = tempfile.TemporaryDirectory(prefix="qxserve-outside-")
        self.server = EditorServer(QXTEX)
        self.folder = self.server.folder
        with open(os.path.join(self.folder, "marble.json"), "w") as f:
            json.dump(recipe_of("marble"), f)
        self.secret = os.path.join(self.outside.name, "secret.json")
        with open(self.secret, "w") as f:
            json.dump(recipe_of("wood"), f)
        os.symlink(self.secret, os.path.join(self.folder, "out.json"))
        os.symlink(os.path.join(self.outside.name, "picture.png"), os.path.join(self.folder, "out.png"))
        # Links that stay inside are followed when they are relative; an
        # absolute link is refused even when it names a file inside.
        os.symlink("marble.json", os.path.join(self.folder, "in.json"))
        os.symlink(os.path.join(self.folder, "marble.json"), os.path.join(self.folder, "abs.json"))

    def tearDown(self):
        self.server.close()
        self.outside.cleanup()

    def draw(self, recipe, session="s", edit=1, step=1, size=64):
        return self.server.request("POST", "/api/draw", {
            "session": session, "edit": edit, "recipe": recipe, "step": step,
            "width": size, "height": size})

    def test_token_is_required_on_every_request(self):
        s = self.server
        # The page and its scripts hold no secret; the interface needs the
        # token in its header, and nothing else carries it.
        for path in ["/api/files", "/api/open?file=marble.json", "/api/kinds",
                     "/api/files?token=" + s.token]:
            for headers in [{}, {"X-QX-Token": "0" * 32}, {"X-QX-Token": s.token[:-1]},
                            {"X-QX-Token": s.token + "0"}, {"X-QX-Token": ""},
                            {"Cookie": "qx_token_%d=%s" % (s.port, s.token)},
                            {"Authorization": "Bearer " + s.token}]:
                status, _, _ = s.request("GET", path, token=False, headers=headers)
                self.assertEqual(status, 403, (path, headers))
        # The header given twice, even with the right token once, is refused.
        raw = (b"GET /api/files HTTP/1.1\r\nHost: x\r\nX-QX-Token: " + s.token.encode()
               + b"\r\nX-QX-Token: bad\r\n\r\n")
        with socket.create_connection(("127.0.0.1", s.port), timeout=15) as sock:
            sock.sendall(raw)
            self.assertIn(b" 403 ", sock.recv(4096).split(b"\r\n")[0] + b" ")
        self.assertEqual(s.request("GET", "/api/files")[0], 200)
        status, headers, page = s.request("GET", "/?token=" + s.token, token=False)
        self.assertEqual(status, 200)
        self.assertNotIn("Set-Cookie", headers)
        self.assertIn("qx-preview", page.decode())
        self.assertIn("script-src 'self'", headers["Content-Security-Policy"])
        self.assertNotIn("Access-Control-Allow-Origin", headers)
        self.assertEqual(s.request("GET", "/editor.js", token=False)[0], 200)
        # A cookie planted by another page on 127.0.0.1 locks nobody out.
        status, _, _ = s.request("GET", "/api/files",
                                 headers={"Cookie": "qx_token_%d=bad" % s.port})
        self.assertEqual(status, 200)
        # The address's token admits nothing of the interface.
        status, _, _ = s.request("POST", "/api/save?token=" + s.token,
                                 {"file": "x.json", "recipe": {}}, token=False)
        self.assertEqual(status, 403)
        # A change asked for by another page's script is refused, token or not.
        for origin in [["http://evil.example"], ["http://127.0.0.1:%d" % s.port, "http://evil.example"]]:
            lines = "".join("Origin: %s\r\n" % o for o in origin)
            body = json.dumps({"file": "x.json", "recipe": {}}).encode()
            raw = ("POST /api/save HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-QX-Token: %s\r\n%s"
                   "Content-Type: application/json\r\nContent-Length: %d\r\n\r\n"
                   % (s.port, s.token, lines, len(body))).encode() + body
            with socket.create_connection(("127.0.0.1", s.port), timeout=15) as sock:
                sock.sendall(raw)
                self.assertIn(b" 403 ", sock.recv(4096).split(b"\r\n")[0] + b" ", origin)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "x.json")))
        # Methods other than GET and POST are not answered.
        self.assertEqual(s.request("PUT", "/api/save", {"file": "x.json"})[0], 405)

    def test_files_stay_inside_the_folder(self):
        s = self.server
        # What is no name inside the folder is a bad request; a name that
        # leads nowhere inside is not found.
        refused_reads = [("../secret.json", 400), ("/etc/passwd", 400), (self.secret, 400),
                         ("out.json", 404), ("./marble.json", 400), ("a/../marble.json", 400),
                         ("", 400), ("marble.json\\", 400), ("nothere.json", 404),
                         ("%c0%ae%c0%ae/secret.json", 400), ("%ff.json", 400), ("abs.json", 404)]
        for name, want in refused_reads:
            status, _ = s.json("GET", "/api/open?file=" + name)
            self.assertEqual(status, want, name)
        self.assertEqual(s.json("GET", "/api/open?file=in.json")[0], 200)
        status, files = s.json("GET", "/api/files")
        self.assertEqual(files["files"], ["in.json", "marble.json"])
        # A link out of the folder is refused for saving, also one to no file yet.
        recipe = recipe_of("checkers")
        for name in ["../escape.json", "/tmp/escape.json", "out.json", "sub/x.json",
                     os.path.join(self.outside.name, "x.json")]:
            status, _ = s.json("POST", "/api/save", {"file": name, "recipe": recipe})
            self.assertEqual(status, 400, name)
            status, _ = s.json("POST", "/api/export", {"file": name.replace(".json", ".png"),
                                                      "recipe": recipe, "width": 8, "height": 8})
            self.assertEqual(status, 400, name)
        with open(self.secret) as f:
            self.assertEqual(json.load(f)["name"], "Wood")
        self.assertEqual(sorted(os.listdir(self.outside.name)), ["secret.json"])
        # Saving through a link that stays inside writes the file it names.
        status, _ = s.json("POST", "/api/save", {"file": "in.json", "recipe": recipe, "replace": True})
        self.assertEqual(status, 200)
        self.assertTrue(os.path.islink(os.path.join(self.folder, "in.json")))
        with open(os.path.join(self.folder, "marble.json")) as f:
            self.assertEqual(json.load(f)["name"], "Checkers")
        # A picture named by a recipe is read inside the folder only.
        for picture in ["/etc/hostname", "../secret.json", "out.json"]:
            image = {"layers": [{"kind": "Image Map", "Picture File": picture}]}
            status, _, body = self.draw(image)
            self.assertEqual(status, 422, picture)
            self.assertIn("not a file of the served folder", json.loads(body)["error"])

    def test_saved_files_read_back(self):
        s = self.server
        recipe = recipe_of("granite")
        for name in ["g.json", "g.nxo", "g.qxd"]:
            status, _ = s.json("POST", "/api/save", {"file": name, "recipe": recipe})
            self.assertEqual(status, 200, name)
            status, opened = s.json("GET", "/api/open?file=" + name)
            self.assertEqual(status, 200, name)
            self.assertEqual(opened["recipe"]["name"], "Granite")
        status, answer = s.json("POST", "/api/save", {"file": "g.txt", "recipe": recipe})
        self.assertEqual(status, 422)
        status, answer = s.json("POST", "/api/export", {"file": "g.png", "recipe": recipe,
                                                       "width": 40, "height": 30,
                                                       "maps": ["normal", "roughness", "ao"]})
        self.assertEqual(status, 200, answer)
        with Image.open(os.path.join(self.folder, "g.png")) as picture:
            self.assertEqual(picture.size, (40, 30))
        self.assertTrue(os.path.exists(os.path.join(self.folder, "g-normal.png")))
        # The host's maps are written beside it as the library's are.
        for name in ("g-roughness.png", "g-ao.png"):
            with Image.open(os.path.join(self.folder, name)) as picture:
                self.assertEqual((picture.size, picture.mode), ((40, 30), "L"), name)
        # A map beside the picture whose name is a link out of the folder.
        os.symlink(os.path.join(self.outside.name, "stolen.png"),
                   os.path.join(self.folder, "h-normal.png"))
        status, _ = s.json("POST", "/api/export", {"file": "h.png", "recipe": recipe,
                                                  "width": 8, "height": 8, "maps": ["normal"]})
        self.assertEqual(status, 400)
        self.assertFalse(os.path.exists(os.path.join(self.outside.name, "stolen.png")))

    def test_pictures_are_uploaded_into_the_folder(self):
        s = self.server
        made = os.path.join(self.outside.name, "made.png")
        subprocess.run([QXTEX, "render", "preset:marble", "-o", made, "--size", "16", "-q"], check=True)
        with open(made, "rb") as f:
            picture = f.read()
        status, _, _ = s.request("POST", "/api/upload?file=up.png", picture,
                                 headers={"Content-Type": "image/png"})
        self.assertEqual(status, 200)
        with open(os.path.join(self.folder, "up.png"), "rb") as f:
            self.assertEqual(f.read(), picture)
        image = {"layers": [{"kind": "Image Map", "Picture File": "up.png"}]}
        self.assertEqual(self.draw(image)[0], 200)
        for name in ["up.json", "../up.png", "/tmp/up.png", "out.png", "up"]:
            status, _, _ = s.request("POST", "/api/upload?file=" + name, picture,
                                     headers={"Content-Type": "image/png"})
            self.assertEqual(status, 400, name)
        status, _, _ = s.request("POST", "/api/upload?file=big.png", b"x" * (9 << 20),
                                 headers={"Content-Type": "image/png"})
        self.assertEqual(status, 413)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "big.png")))

    def test_layer_caches_draw_what_an_uncached_drawing_draws(self):
        four = {"layers": [
            {"kind": "Clouds", "Transfer Mode": "Blend 25", "Turbulence": 0.6},
            {"kind": "Marble", "Transfer Mode": "Blend 50", "Turbulence": 0.8},
            {"kind": "Wood", "Transfer Mode": "Multiply", "Turbulence": 0.2},
            {"kind": "Granite"}], "bump": {"kind": "Bumps", "Amplitude": 0.2}}
        edits = [
            lambda r: r["layers"][1].update({"Turbulence": 0.3}),
            lambda r: r["layers"][3].update({"Forground Color": "#ff0000"}),
            lambda r: r["lights"][0].update({"Diffuse": 0.9}) if "lights" in r else r.update({"lights": [{"Diffuse": 0.9}]}),
            lambda r: r.update({"Geometry Type": "Rounded"}),
            lambda r: r["layers"].insert(0, {"kind": "Spots", "Transfer Mode": "Blend 50"}),
            lambda r: r["layers"][2].update({"kind": "Agate"}),
        ]
        recipe = json.loads(json.dumps(four))
        self.assertEqual(self.draw(recipe, session="cached", edit=1, size=96)[0], 200)
        for number, change in enumerate(edits, start=2):
            change(recipe)
            status, _, cached = self.draw(recipe, session="cached", edit=number, size=96)
            self.assertEqual(status, 200, number)
            status, _, fresh = self.draw(recipe, session="fresh%d" % number, edit=1, size=96)
            self.assertEqual(status, 200, number)
            # Unchanged layers come from 8-bit caches: a rounding step at most.
            self.assertLessEqual(largest_difference(pixels(cached), pixels(fresh)), 2, number)

    def test_light_preview_and_automatic_colour_maps(self):
        s = self.server
        recipe = recipe_of("marble")
        status, _, dim = s.request("POST", "/api/light", {"recipe": recipe, "size": 32})
        self.assertEqual(status, 200)
        self.assertEqual(Image.open(io.BytesIO(dim)).size, (32, 32))
        recipe["lights"][0]["Diffuse"] = 1.0
        status, _, bright = s.request("POST", "/api/light", {"recipe": recipe, "size": 32})
        self.assertEqual(status, 200)
        self.assertGreater(sum(pixels(bright)), sum(pixels(dim)))
        # The colour layers do not change the light preview.
        recipe["layers"][0]["kind"] = "Wood"
        self.assertEqual(pixels(s.request("POST", "/api/light", {"recipe": recipe, "size": 32})[2]),
                         pixels(bright))
        maps = set()
        for mode in range(0, 17):
            status, answer = s.json("POST", "/api/autocolor", {"recipe": recipe, "layer": 0, "mode": mode})
            self.assertEqual(status, 200, mode)
            maps.add(json.dumps(answer["recipe"]["layers"][0]["pins"]))
        self.assertGreater(len(maps), 4)
        for ask in [{"layer": 5}, {"mode": 17}, {"mode": -1}]:
            status, _ = s.json("POST", "/api/autocolor", {"recipe": recipe, "layer": 0, "mode": 0, **ask})
            self.assertIn(status, (400, 422), ask)

    def test_exports_run_as_jobs(self):
        """An export asked as a job answers at once; its progress names the
        files written, or why it ended; only so many draw at once, and Stop
        ends one. A file that exists is replaced only when asked."""
        s = self.server

        def finish(job):
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                status, progress = s.json("GET", "/api/export-progress?job=%d" % job)
                self.assertEqual(status, 200)
                self.assertTrue(0 <= progress["fraction"] <= 1)
                if progress["done"]:
                    return progress
                time.sleep(0.05)
            self.fail("the export did not end")

        recipe = recipe_of("marble")
        status, answer = s.json("POST", "/api/export", {"file": "job.png", "recipe": recipe, "width": 64,
                                                       "height": 32, "maps": ["height"], "job": True})
        self.assertEqual(status, 200, answer)
        done = finish(answer["job"])
        self.assertEqual((done["written"], done["fraction"]), (["job.png", "job-height.png"], 1))
        with Image.open(os.path.join(self.folder, "job.png")) as picture:
            self.assertEqual(picture.size, (64, 32))
        # Taken names: 409 unless replace is true.
        for body in [{}, {"replace": False}]:
            status, answer = s.json("POST", "/api/export", {"file": "job.png", "recipe": recipe, "width": 8,
                                                           "height": 8, "maps": ["height"], **body})
            self.assertEqual(status, 409)
            self.assertEqual(answer["exists"], ["job.png", "job-height.png"])
        self.assertEqual(s.json("POST", "/api/export", {"file": "job.png", "recipe": recipe, "width": 8,
                                                       "height": 8, "replace": "yes"})[0], 400)
        self.assertEqual(s.json("POST", "/api/save", {"file": "marble.json", "recipe": recipe})[0], 409)
        # Two heavy exports draw; a third is refused until one ends.
        heavy = dict(recipe, layers=recipe["layers"] * 12)
        jobs = []
        for n in range(3):
            status, answer = s.json("POST", "/api/export", {"file": "heavy%d.png" % n, "recipe": heavy,
                                                           "width": 4096, "height": 4096, "job": True})
            jobs.append((status, answer))
        self.assertEqual([status for status, _ in jobs], [200, 200, 429])
        for _, answer in jobs[:2]:
            status, progress = s.json("POST", "/api/export-cancel?job=%d" % answer["job"])
            self.assertEqual(status, 200)
        for _, answer in jobs[:2]:
            self.assertEqual(finish(answer["job"])["error"], "the export was stopped")
        self.assertFalse([f for f in os.listdir(self.folder) if f.startswith("heavy")])
        for path in ["/api/export-progress?job=999", "/api/export-progress?job=x",
                     "/api/export-progress"]:
            self.assertEqual(s.json("GET", path)[0], 404, path)

    def test_automatic_maps_take_the_colours_given(self):
        s = self.server
        recipe = recipe_of("marble")
        status, answer = s.json("POST", "/api/autocolor", {"recipe": recipe, "layer": 0, "mode": 0,
                                                          "colour1": "#ff0000", "colour2": "#0000ff"})
        self.assertEqual(status, 200, answer)
        pins = answer["recipe"]["layers"][0]["pins"]
        self.assertEqual([pins[0]["color"][:7].lower(), pins[-1]["color"][:7].lower()], ["#ff0000", "#0000ff"])
        for bad in ["red", 3, "#12"]:
            status, _ = s.json("POST", "/api/autocolor", {"recipe": recipe, "layer": 0, "mode": 0, "colour2": bad})
            self.assertEqual(status, 400, bad)

    def test_the_page_takes_its_tables_from_the_server(self):
        status, answer = self.server.json("GET", "/api/maps")
        self.assertEqual(status, 200)
        self.assertEqual([(m["name"], m["channels"], m["colour"]) for m in answer["maps"]],
                         [("albedo", 4, True), ("alpha", 1, False), ("normal", 3, False),
                          ("height", 1, False), ("roughness", 1, False), ("metallic", 1, False),
                          ("ao", 1, False)])
        for scope, want in [("layer", 200), ("light", 200), ("lighting", 200), ("Light", 400),
                            ("lights", 400), ("", 400)]:
            status, _ = self.server.json("GET", "/api/settings?scope=" + scope)
            self.assertEqual(status, want, scope)

    def test_settings_and_kinds_carry_labels_for_people(self):
        # Every setting of every scope once, with a label in plain words, decoded
        # to UTF-8 and spelled right beside the library's key and title; help
        # lines and menus read the same way, and menus hold choices only.
        wrong = ["\u00f8", "(0=off 1=on)", "Forground", "Transparancy", "Whispy", "Biigger",
                 "hilight"]
        seen = {}
        for scope, kinds in [("layer", range(27)), ("bump", range(12)), ("global", [0]),
                             ("lighting", [0]), ("light", [0])]:
            for kind in kinds:
                status, settings = self.server.json(
                    "GET", "/api/settings?scope=%s&kind=%d" % (scope, kind))
                self.assertEqual(status, 200)
                keys = [entry["key"] for entry in settings]
                self.assertEqual(len(keys), len(set(keys)), (scope, kind, keys))
                for entry in settings:
                    seen[(scope, kind, entry["key"])] = entry
                    shown = [entry["label"], entry["help"]] + [m["label"] for m in entry["menu"]]
                    shown += [v["label"] for v in entry["values"]]
                    for text in shown:
                        for bad in wrong:
                            self.assertNotIn(bad, text, (scope, kind, entry["key"]))
                    self.assertNotIn(999.0, [m["value"] for m in entry["menu"]])
        for (scope, kind, key), title, label in [
                (("layer", 1, "Forground Color"), "Forground Color", "Foreground Color"),
                (("layer", 2, "Turbulence"), "Turbulence (Whispyness)", "Turbulence (Wispiness)"),
                (("layer", 0, "Tiling (0=off 1=on)"), "Tiling (0=off 1=on)", "Tiling"),
                (("light", 0, "State (0=off 1=on)"), "State (0=off 1=on)", "On"),
                (("light", 0, "Location"), "Location", "Location")]:
            entry = seen[(scope, kind, key)]
            self.assertEqual((entry["title"], entry["label"]), (title, label), key)
        self.assertEqual(seen[("light", 0, "Location")]["form"], "point3")
        phase = seen[("bump", 1, "Phase")]
        self.assertEqual([m["label"] for m in phase["menu"]],
                         ["0\u00b0", "90\u00b0", "180\u00b0", "270\u00b0"])
        self.assertEqual(phase["help"], "This changes where in their cycle the waves are.")
        # The kinds by the names recipes write, the library's own names beside them.
        status, kinds = self.server.json("GET", "/api/kinds")
        self.assertEqual(status, 200)
        layer = {k["value"]: k for k in kinds["layer"]}
        self.assertEqual([layer[k]["name"] for k in (3, 15, 20, 21, 22)],
                         ["Marble", "Squared Sines", "Random Grain", "Cellular", "Unused 22"])
        self.assertEqual([layer[k]["libraryName"] for k in (3, 15, 20, 21, 22)],
                         ["Marble", "None", "Dents", "Bump Map", "Unused"])
        self.assertTrue(all(layer[k]["description"] for k in range(15, 27)))
        self.assertEqual(len({k["name"].lower() for k in kinds["layer"][15:]}), 12)
        self.assertEqual(kinds["bump"][5]["name"], "Dents")
        self.assertTrue(all(k["label"] for k in kinds["layer"] + kinds["bump"]))
        # A recipe of a colour kind's old name draws as its new name does.
        self.assertEqual(self.draw({"layers": [{"kind": "Dents", "Contrast": 0.5}]})[0], 200)

    def test_maps_are_drawn_one_at_a_time(self):
        """/api/map draws one map of the recipe as a PNG: colour maps in RGBA,
        the normal map in RGB, the height and alpha maps in grey."""
        recipe = recipe_of("cellular-stone")
        for name, mode in [("albedo", "RGBA"), ("normal", "RGB"), ("height", "L"), ("alpha", "L"),
                           ("lit", "RGBA"), ("roughness", "L"), ("metallic", "L"), ("ao", "L")]:
            status, _, png = self.server.request("POST", "/api/map", {
                "map": name, "recipe": recipe, "width": 24, "height": 16})
            self.assertEqual(status, 200, name)
            with Image.open(io.BytesIO(png)) as picture:
                self.assertEqual((picture.mode, picture.size), (mode, (24, 16)), name)
        status, _, _ = self.server.request("POST", "/api/map", {"map": "shiny", "recipe": recipe})
        self.assertEqual(status, 400)
        status, _, _ = self.server.request("POST", "/api/map", {"map": "normal", "recipe": recipe,
                                                               "width": 5000})
        self.assertEqual(status, 400)
        status, _, script = self.server.request("GET", "/three.module.js", token=False)
        if status == 200:  # where the tool was built with three.js
            self.assertIn(b"REVISION", script)

    def test_requests_are_bounded(self):
        s = self.server
        recipe = recipe_of("marble")
        cases = [
            ("a body beyond the bound", b'{"recipe": "' + b"x" * (9 << 20) + b'"}', {413}),
            ("JSON nested too deep", b"[" * 40 + b"]" * 40, {400}),
            ("a recipe nested too deep",
             json.dumps({"session": "s", "recipe": {"layers": [json.loads("[" * 33 + "]" * 33)]}}).encode(),
             {400}),
            ("not JSON", b"{nope", {400}),
            ("not an object", b"[1, 2]", {400}),
            # Read as strictly as a recipe file: a key given twice is refused,
            # in the request and in the recipe it carries.
            ("a request key given twice", b'{"session": "s", "session": "t", "recipe": {}}', {400}),
            ("a recipe key given twice",
             b'{"session": "s", "recipe": {"layers": [{"kind": "Marble", "kind": "Wood"}]}}',
             {400}),
            ("a number beyond a double", b'{"session": "s", "edit": 1e999, "recipe": {}}', {400}),
        ]
        for what, body, statuses in cases:
            status, _, answer = s.request("POST", "/api/draw", body,
                                          headers={"Content-Type": "application/json"})
            self.assertIn(status, statuses, what)
            if "twice" in what:
                self.assertIn("given twice", json.loads(answer)["error"], what)
        for ask in [{"width": 100000}, {"width": 0}, {"height": 4096}, {"step": 0},
                    {"step": 1.5}, {"width": "512"}, {"session": ""}, {"session": "x" * 65},
                    {"edit": -1}, {"session": 5}]:
            body = {"session": "s", "edit": 1, "recipe": recipe, "width": 8, "height": 8, **ask}
            status, _, _ = s.request("POST", "/api/draw", body)
            self.assertEqual(status, 400, ask)
        status, _, _ = s.request("POST", "/api/export", {"file": "big.png", "recipe": recipe,
                                                         "width": 9000, "height": 9000})
        self.assertEqual(status, 400)
        # A recipe the library refuses is a failure of the work, not of the server.
        status, _, body = self.draw({"layers": [{"kind": "Marble", "Turbulence": "much"}]})
        self.assertEqual(status, 422)

    def test_sessions_draw_at_once_and_a_newer_edit_stops_an_older_one(self):
        recipes = {name: recipe_of(name) for name in ["marble", "wood", "granite", "clouds"]}
        alone = {name: pixels(self.draw(r, size=128)[2]) for name, r in recipes.items()}
        self.assertEqual(len(set(alone.values())), 4)
        results = {}

        def work(name):
            for edit in range(1, 4):
                status, _, png = self.draw(recipes[name], session=name, edit=edit, size=128)
                results[(name, edit)] = (status, pixels(png) if status == 200 else None)

        threads = [threading.Thread(target=work, args=(n,)) for n in recipes]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for (name, edit), (status, got) in results.items():
            self.assertEqual(status, 200, (name, edit))
            # Redrawn from the session's 8-bit layer caches: a rounding step at most.
            self.assertLessEqual(largest_difference(got, alone[name]), 2, (name, edit))
        # An edit older than the session's latest is not drawn.
        self.assertEqual(self.draw(recipes["wood"], session="old", edit=5)[0], 200)
        self.assertEqual(self.draw(recipes["wood"], session="old", edit=4)[0], 409)
        # A large drawing in progress stops when a newer edit arrives.
        slow = {"layers": [{"kind": "Granite"}, {"kind": "Marble", "Transfer Mode": "Blend 50"}]}
        box = {}
        older = threading.Thread(target=lambda: box.update(
            r=self.draw(slow, session="race", edit=1, size=2048)))
        older.start()
        for edit in range(2, 40):
            self.draw(recipes["marble"], session="race", edit=edit, size=8)
            if not older.is_alive():
                break
        older.join()
        self.assertIn(box["r"][0], (200, 409))

    def test_a_newer_edit_may_spare_the_drawing_running(self):
        """A drag's newer edits may spare ("spare": N) the drawing of edit N
        already running, which then finishes; an edit that spares another
        one stops it as any newer edit does. The page's uncompressed
        pictures ("format": "bmp") hold the pixels of the PNG."""
        tiled = {"layers": [{"kind": kind, "Tiling (0=off 1=on)": 1, "Transfer Mode": "Blend 50"}
                            for kind in ["Clouds", "Marble", "Granite", "Clouds"]],
                 "bump": {"kind": "Dents", "Tiling (0=off 1=on)": 1}}
        small = recipe_of("marble")

        def body(session, edit, recipe, **more):
            return {"session": session, "edit": edit, "recipe": recipe, "width": 1536,
                    "height": 1536, **more}

        answers = {}
        for spares, expected in [(True, 200), (False, 409)]:
            session = "spare-%s" % spares
            box = {}
            older = threading.Thread(target=lambda: box.update(r=self.server.request(
                "POST", "/api/draw", body(session, 1, tiled))))
            older.start()
            time.sleep(0.05)  # the older drawing has claimed its edit and is running
            for edit in range(2, 5):
                # Each spares the first edit, or (for the last) the one before.
                # Coarse drawings, which wait for no layer cache.
                spare = 1 if spares or edit < 4 else edit - 1
                status, _, _ = self.server.request("POST", "/api/draw", {
                    **body(session, edit, small, spare=spare), "step": 8, "width": 64,
                    "height": 64})
                self.assertEqual(status, 200, (spares, edit))
            older.join()
            self.assertEqual(box["r"][0], expected, spares)
            answers[spares] = box["r"]
        # What was spared is the whole picture of its own edit.
        fresh = self.server.request("POST", "/api/draw", body("fresh", 1, tiled))
        self.assertEqual(pixels(answers[True][2]), pixels(fresh[2]))
        # BMP and PNG of one drawing (sessions of their own: neither cached).
        got = {}
        for fmt in ["bmp", "png", "none"]:
            status, headers, data = self.server.request(
                "POST", "/api/draw", {**body("format-" + fmt, 1, small, format=fmt),
                                      "width": 37, "height": 23})
            self.assertEqual(status, 200, fmt)
            got[fmt] = (headers["Content-Type"], data[:2], pixels(data))
        self.assertEqual(got["bmp"][:2], ("image/bmp", b"BM"))
        self.assertEqual(got["png"][:2], ("image/png", b"\x89P"))
        self.assertEqual(got["none"][:2], got["png"][:2])
        self.assertEqual(got["bmp"][2], got["png"][2])
        # A spare that is no edit number is refused.
        for spare in [-1, "1", None, 1 << 31]:
            status = self.server.request("POST", "/api/draw", body("bad", 1, small, spare=spare))[0]
            self.assertEqual(status, 400, spare)

    def test_hostile_requests_leave_the_server_answering(self):
        s = self.server
        garbage = [
            b"\x00\xff\xfe garbage\r\n\r\n",
            b"GET " + b"/" * 20000 + b" HTTP/1.1\r\nHost: x\r\n\r\n",
            b"GET / HTTP/1.1\r\n" + b"X: " + b"y" * 100000 + b"\r\n\r\n",
            b"POST /api/draw HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n",
            b"POST /api/draw HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999999999\r\n\r\n",
            b"POST /api/draw HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nfffffffffff\r\n",
            b"GET /api/open?file=%00%2e%2e%2fetc HTTP/1.1\r\nHost: x\r\nX-QX-Token: "
            + s.token.encode() + b"\r\n\r\n",
            b"GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: x\r\nX-QX-Token: "
            + s.token.encode() + b"\r\n\r\n",
        ]
        for data in garbage:
            with socket.create_connection(("127.0.0.1", s.port), timeout=15) as sock:
                try:
                    sock.sendall(data)
                    sock.shutdown(socket.SHUT_WR)
                    answer = sock.recv(4096)
                except OSError:
                    answer = b""
                self.assertNotIn(b"root:", answer)
        self.assertEqual(s.request("GET", "/api/files")[0], 200)
        for path in ["/api/settings?scope=layer&kind=99999", "/api/settings?scope=nowhere",
                     "/api/settings?scope=layer&kind=-32768", "/api/open?preset=..%2fx"]:
            self.assertIn(s.request("GET", path)[0], (200, 400, 404), path)
        for body in [{"session": "s", "recipe": {"layers": "no"}},
                     {"session": "s", "recipe": {"layers": [{"kind": 9999}] * 300}},
                     {"session": "s", "recipe": [1]},
                     {"session": "s", "recipe": {"name": "\udcff" * 3}}]:
            self.assertIn(s.request("POST", "/api/draw", body)[0], (200, 400, 422))
        self.assertEqual(s.request("GET", "/api/files")[0], 200)

    def test_a_stop_signal_keeps_unsaved_edits(self):
        recipe = recipe_of("wood")
        recipe["name"] = "Edited"
        body = {"session": "tab", "edit": 1, "recipe": recipe, "unsaved": True,
                "file": "marble.json", "width": 8, "height": 8}
        self.assertEqual(self.server.request("POST", "/api/draw", body)[0], 200)
        saved = dict(body, session="saved", unsaved=False)
        self.assertEqual(self.server.request("POST", "/api/draw", saved)[0], 200)
        status, stderr = self.server.stop(signal.SIGTERM)
        self.assertEqual(status, 128 + signal.SIGTERM, stderr)
        self.assertIn("qxtex-recovery-1.json", stderr)
        with open(os.path.join(self.folder, "qxtex-recovery-1.json")) as f:
            self.assertEqual(json.load(f)["name"], "Edited")
        self.assertFalse(os.path.exists(os.path.join(self.folder, "qxtex-recovery-2.json")))


class HostileNeighbourTest(unittest.TestCase):
    """What another user of the machine, or a page of another local server,
    may try against the editor, each as the smallest way to see the fault."""

    def setUp(self):
        self.outside = tempfile.TemporaryDirectory(prefix="qxserve-outside-")
        self.server = EditorServer(QXTEX)
        self.folder = self.server.folder
        self.secret = os.path.join(self.outside.name, "secret.json")
        with open(self.secret, "w") as f:
            json.dump(recipe_of("wood"), f)

    def tearDown(self):
        self.server.close()
        self.outside.cleanup()

    def raw(self, data, timeout=15):
        """The status line's code of a request sent as bytes."""
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=timeout) as sock:
            sock.sendall(data)
            answer = b""
            while b"\r\n" not in answer:
                got = sock.recv(4096)
                if not got:
                    break
                answer += got
        return int(answer.split(b" ")[1]) if answer.startswith(b"HTTP/1.1 ") else None

    def test_names_swapped_for_links_out_are_never_followed(self):
        """A name turned between a regular file and a link out of the folder in
        a tight loop: no save, upload or open ever reaches the outside file."""
        race = os.path.join(self.folder, "race.json")
        picture = os.path.join(self.folder, "race.png")
        stop = threading.Event()

        def swap():
            while not stop.is_set():
                for path, target in ((race, self.secret), (picture, self.secret)):
                    temp = path + ".swap"
                    try:
                        if os.path.islink(path) or not os.path.exists(path):
                            with open(temp, "w") as f:
                                f.write("{}")
                        else:
                            os.symlink(target, temp)
                        os.replace(temp, path)
                    except OSError:
                        pass

        swapper = threading.Thread(target=swap)
        swapper.start()
        recipe = recipe_of("checkers")
        deadline = time.monotonic() + 2.5
        rounds = 0
        try:
            while time.monotonic() < deadline:
                rounds += 1
                self.server.request("POST", "/api/save", {"file": "race.json", "recipe": recipe,
                                                          "replace": True})
                self.server.request("POST", "/api/upload?file=race.png", b"\x89PNG not really",
                                    headers={"Content-Type": "image/png"})
                status, opened = self.server.json("GET", "/api/open?file=race.json")
                if status == 200:
                    self.assertNotEqual(opened["recipe"].get("name"), "Wood")
        finally:
            stop.set()
            swapper.join()
        self.assertGreater(rounds, 20)
        with open(self.secret) as f:
            self.assertEqual(json.load(f)["name"], "Wood")
        self.assertEqual(sorted(os.listdir(self.outside.name)), ["secret.json"])

    def test_pictures_are_opened_by_the_server_as_the_library_names_them(self):
        """A name without a dot is the file with ".BMP" added: that file, not
        the name checked, must be inside the folder, also while it is swapped
        for a link out."""
        bright = os.path.join(self.outside.name, "bright.bmp")
        subprocess.run([QXTEX, "render", "preset:checkers", "-o", bright, "--size", "8", "-q"],
                       check=True)
        os.symlink(bright, os.path.join(self.folder, "x.BMP"))
        open(os.path.join(self.folder, "x"), "w").close()  # what a check of the name finds
        image = {"layers": [{"kind": "Image Map", "Picture File": "x"}],
                 "lights": [{"state": "off"}]}
        status, _, body = self.server.request("POST", "/api/draw", {
            "session": "s", "edit": 1, "recipe": image, "width": 8, "height": 8})
        self.assertEqual(status, 422, body)
        # Swapped between an inside picture and a link out while drawing: the
        # outside picture never shows.
        inside = os.path.join(self.folder, "dark.bmp")
        with open(inside, "wb") as f:
            f.write(self.blank_bmp())
        stop = threading.Event()
        link = os.path.join(self.folder, "y.BMP")

        def swap():
            while not stop.is_set():
                for target in (bright, "dark.bmp"):
                    try:
                        os.symlink(target, link + ".swap")
                        os.replace(link + ".swap", link)
                    except OSError:
                        pass

        os.symlink("dark.bmp", link)
        swapper = threading.Thread(target=swap)
        swapper.start()
        try:
            image["layers"][0]["Picture File"] = "y"
            deadline = time.monotonic() + 2
            edit = 1
            while time.monotonic() < deadline:
                edit += 1
                status, _, png = self.server.request("POST", "/api/draw", {
                    "session": "s", "edit": edit, "recipe": image, "width": 8, "height": 8})
                if status == 200:
                    self.assertEqual(max(pixels(png)), 0)
        finally:
            stop.set()
            swapper.join()

    @staticmethod
    def blank_bmp():
        """A black 8 x 8 BMP."""
        row = b"\0" * 24
        data = row * 8
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, 8, 8, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        return header + info + data

    def test_fifos_and_hard_links(self):
        """A FIFO never blocks a worker; a hard link to an outside file is
        replaced, never written through."""
        fifo = os.path.join(self.folder, "pipe.json")
        os.mkfifo(fifo)
        os.mkfifo(os.path.join(self.folder, "pipe.png"))
        start = time.monotonic()
        self.assertEqual(self.server.json("GET", "/api/open?file=pipe.json")[0], 404)
        image = {"layers": [{"kind": "Image Map", "Picture File": "pipe.png"}]}
        status, _, _ = self.server.request("POST", "/api/draw", {
            "session": "s", "edit": 1, "recipe": image, "width": 8, "height": 8})
        self.assertIn(status, (200, 422))
        self.assertQuick(start, 5)
        for name in ("pipe.json", "pipe.png"):
            body = {"file": name, "recipe": recipe_of("checkers"), "width": 8, "height": 8}
            self.assertEqual(self.server.json("POST", "/api/save" if name.endswith("json")
                                              else "/api/export", body)[0], 400, name)
        hard = os.path.join(self.folder, "hard.json")
        os.link(self.secret, hard)
        status, _ = self.server.json("POST", "/api/save",
                                     {"file": "hard.json", "recipe": recipe_of("checkers"),
                                      "replace": True})
        self.assertEqual(status, 200)
        with open(self.secret) as f:
            self.assertEqual(json.load(f)["name"], "Wood")
        with open(hard) as f:
            self.assertEqual(json.load(f)["name"], "Checkers")
        self.assertEqual(os.stat(hard).st_nlink, 1)
        status, stderr = self.server.stop(signal.SIGTERM)
        self.assertEqual(status, 128 + signal.SIGTERM, stderr)

    def test_bodies_are_bounded_as_they_arrive(self):
        """No body in a transfer or content coding is read, and nothing beyond
        the bound is taken in."""
        token = self.server.token.encode()
        head = (b"POST /api/upload?file=big.png HTTP/1.1\r\nHost: x\r\nX-QX-Token: " + token
                + b"\r\nContent-Type: image/png\r\n")
        chunk = b"x" * 65536
        chunked = head + b"Transfer-Encoding: chunked\r\n\r\n" + (
            b"10000\r\n" + chunk + b"\r\n") * 4 + b"0\r\n\r\n"
        gzipped = gzip.compress(b"\0" * (64 << 20))
        cases = [
            ("chunked", chunked, 501),
            ("gzip", head + b"Content-Encoding: gzip\r\nContent-Length: %d\r\n\r\n"
             % len(gzipped) + gzipped, 415),
            ("two lengths", head + b"Content-Length: 4\r\nContent-Length: 4\r\n\r\nabcd", 400),
            ("a length beyond the bound", head + b"Content-Length: %d\r\n\r\n" % (9 << 20), 413),
        ]
        for what, data, want in cases:
            self.assertEqual(self.raw(data), want, what)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "big.png")))
        # A gzip body to the drawing is refused before it is read.
        body = gzip.compress(json.dumps({"session": "s", "recipe": {}}).encode() + b" " * (1 << 20))
        self.assertEqual(self.raw(b"POST /api/draw HTTP/1.1\r\nHost: x\r\nX-QX-Token: " + token
                                  + b"\r\nContent-Encoding: gzip\r\nContent-Length: %d\r\n\r\n"
                                  % len(body) + body), 415)
        self.assertEqual(self.server.request("GET", "/api/files")[0], 200)

    def test_slow_and_idle_connections_keep_nobody_waiting(self):
        """A hundred sockets that send a byte now and then, and forty that send
        nothing, hold no worker: a valid request still answers within a second,
        and a request must arrive whole within its deadline."""
        slow = [socket.create_connection(("127.0.0.1", self.server.port)) for _ in range(100)]
        idle = [socket.create_connection(("127.0.0.1", self.server.port)) for _ in range(40)]
        try:
            for sock in slow:
                sock.sendall(b"G")
            worst = 0.0
            for _ in range(8):
                for sock in slow:
                    try:
                        sock.sendall(b"E")
                    except OSError:
                        pass
                start = time.monotonic()
                self.assertEqual(self.server.request("GET", "/api/files")[0], 200)
                worst = max(worst, time.monotonic() - start)
                time.sleep(0.2)
            self.assertLess(worst, 1.0)
            # A request trickled a byte at a time is cut off at its deadline.
            with socket.create_connection(("127.0.0.1", self.server.port), timeout=10) as sock:
                start = time.monotonic()
                answer = b""
                try:
                    for byte in b"GET /api/files HTTP/1.1\r\nHost: x\r\n" + b"X" * 60:
                        sock.sendall(bytes([byte]))
                        time.sleep(0.1)
                except OSError:
                    pass
                try:
                    answer = sock.recv(4096)
                except OSError:
                    pass
                self.assertLess(time.monotonic() - start, 9)
                self.assertTrue(answer == b"" or b" 408 " in answer, answer[:40])
        finally:
            for sock in slow + idle:
                sock.close()

    def test_a_second_stop_signal_still_keeps_unsaved_edits(self):
        recipe = recipe_of("wood")
        recipe["name"] = "Edited"
        body = {"session": "tab", "edit": 1, "recipe": recipe, "unsaved": True, "width": 8,
                "height": 8}
        self.assertEqual(self.server.request("POST", "/api/draw", body)[0], 200)
        self.server.process.send_signal(signal.SIGTERM)
        status, stderr = self.server.stop(signal.SIGTERM)
        self.assertEqual(status, 128 + signal.SIGTERM, stderr)
        with open(os.path.join(self.folder, "qxtex-recovery-1.json")) as f:
            self.assertEqual(json.load(f)["name"], "Edited")
        self.assertFalse(os.path.exists(os.path.join(self.folder, "qxtex-recovery-2.json")))

    def assertWithinMemory(self, limit):
        """The server's peak memory is below limit (not under a sanitizer)."""
        if not os.environ.get("QX_SANITIZED"):
            self.assertLess(self.peak_memory(), limit)

    def assertQuick(self, start, seconds, what=None):
        """The work since start took less than seconds (longer under a sanitizer)."""
        scale = 10 if os.environ.get("QX_SANITIZED") else 1
        self.assertLess(time.monotonic() - start, seconds * scale, what)

    def peak_memory(self):
        with open("/proc/%d/status" % self.server.process.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) << 10
        return 0

    @unittest.skipIf(os.environ.get("QX_SANITIZED"), "a sanitizer's memory is not the server's")
    def test_memory_stays_within_the_budget(self):
        """Pages of large previews with many layers: the caches of the pages used
        longest ago give way, so the server keeps within its budget."""
        recipe = {"layers": [{"kind": "Solid Color"} for _ in range(15)]}
        for page in range(6):
            status, _, _ = self.server.request("POST", "/api/draw", {
                "session": "page-%d" % page, "edit": 1, "recipe": recipe, "width": 2048,
                "height": 2048})
            self.assertEqual(status, 200)
        # 512 MiB of caches, a preview being drawn and the program itself.
        self.assertWithinMemory(900 << 20)

    def test_idle_pages_give_way_and_keep_their_edits(self):
        recipe = recipe_of("marble")
        for page in range(65):
            recipe["name"] = "Page %d" % page
            status, _, _ = self.server.request("POST", "/api/draw", {
                "session": "page-%d" % page, "edit": 1, "recipe": recipe, "unsaved": True,
                "width": 4, "height": 4})
            self.assertEqual(status, 200, page)
        with open(os.path.join(self.folder, "qxtex-recovery-1.json")) as f:
            self.assertEqual(json.load(f)["name"], "Page 0")
        status, stderr = self.server.stop(signal.SIGTERM)
        self.assertIn("an idle page's unsaved edits kept in qxtex-recovery-1.json", stderr)
        # The rest are kept when the server stops, each once.
        recovered = [n for n in os.listdir(self.folder) if n.startswith("qxtex-recovery-")]
        self.assertEqual(len(recovered), 65)

    def test_many_layers_are_refused_at_once(self):
        recipe = {"layers": [{"kind": "Marble"} for _ in range(20000)]}
        start = time.monotonic()
        status, _, body = self.server.request("POST", "/api/draw", {
            "session": "s", "edit": 1, "recipe": recipe, "width": 64, "height": 64})
        self.assertEqual(status, 422)
        self.assertIn("at most 1000 layers", json.loads(body)["error"])
        self.assertQuick(start, 3)

    def test_picture_bombs_are_refused_by_their_headers(self):
        """Pictures whose headers say they unpack to far more pixels than
        editing needs are refused at once, uploaded or found in the folder."""
        ihdr = struct.pack(">IIBBBBB", 32767, 32767, 8, 6, 0, 0, 0)
        png = (b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + ihdr
               + struct.pack(">I", zlib.crc32(b"IHDR" + ihdr)) + b"\0" * 64)
        sof = b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, 32767, 32767, 1) + b"\x01\x11\x00"
        jpeg = b"\xff\xd8" + b"\xff\xe0" + struct.pack(">H", 16) + b"JFIF\0" + b"\0" * 9 + sof
        for name, data in [("bomb.png", png), ("bomb.jpg", jpeg)]:
            start = time.monotonic()
            status, _, body = self.server.request("POST", "/api/upload?file=" + name, data,
                                                  headers={"Content-Type": "image/png"})
            self.assertEqual(status, 422, name)
            self.assertIn("at most 4096 x 4096", json.loads(body)["error"])
            self.assertFalse(os.path.exists(os.path.join(self.folder, name)))
            with open(os.path.join(self.folder, name), "wb") as f:
                f.write(data)
            image = {"layers": [{"kind": "Image Map", "Picture File": name}]}
            status, _, body = self.server.request("POST", "/api/draw", {
                "session": "s", "edit": 1, "recipe": image, "width": 64, "height": 64})
            self.assertEqual(status, 422, name)
            self.assertIn("32767 x 32767", json.loads(body)["error"])
            self.assertQuick(start, 2, name)
        self.assertWithinMemory(200 << 20)
        status, _, _ = self.server.request("POST", "/api/upload?file=text.png", b"not a picture",
                                           headers={"Content-Type": "image/png"})
        self.assertEqual(status, 422)

    def test_names_that_are_not_utf8_are_left_out(self):
        os.close(os.open(os.path.join(self.folder.encode(), b"caf\xe9.json"), os.O_CREAT, 0o644))
        with open(os.path.join(self.folder, "ok.json"), "w") as f:
            json.dump(recipe_of("marble"), f)
        status, files = self.server.json("GET", "/api/files")
        self.assertEqual(status, 200)
        self.assertEqual(files["files"], ["ok.json"])
        self.assertEqual(files["skipped"], 1)
        for query in ["caf%e9.json", "%c0%ae", "%ed%a0%80.json"]:
            self.assertEqual(self.server.json("GET", "/api/open?file=" + query)[0], 400, query)

    def test_an_export_through_a_link_names_the_files_it_wrote(self):
        os.mkdir(os.path.join(self.folder, "realsub"))
        open(os.path.join(self.folder, "realsub", "t2.png"), "w").close()
        os.symlink("realsub/t2.png", os.path.join(self.folder, "inlink2.png"))
        status, answer = self.server.json("POST", "/api/export", {
            "file": "inlink2.png", "recipe": recipe_of("marble"), "width": 8, "height": 8,
            "maps": ["height"], "replace": True})
        self.assertEqual(status, 200, answer)
        self.assertEqual(answer["written"], ["realsub/t2.png", "realsub/t2-height.png"])
        for name in answer["written"]:
            self.assertTrue(os.path.isfile(os.path.join(self.folder, name)), name)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "inlink2-height.png")))


class BrowserOpeningTest(unittest.TestCase):
    def test_the_token_is_on_no_command_line(self):
        """The browser gets a private file that sends it on; the address with
        the token is on standard output only."""
        with tempfile.TemporaryDirectory(prefix="qxserve-open-") as work:
            log = os.path.join(work, "log.json")
            fake = os.path.join(work, "xdg-open")
            with open(fake, "w") as f:
                f.write("#!/usr/bin/python3\nimport json, os, sys\n"
                        "path = sys.argv[1]\n"
                        "info = {'argv': sys.argv, 'mode': oct(os.stat(path).st_mode & 0o777),\n"
                        "        'dir': oct(os.stat(os.path.dirname(path)).st_mode & 0o777),\n"
                        "        'text': open(path).read()}\n"
                        "open(%r, 'w').write(json.dumps(info))\n" % log)
            os.chmod(fake, 0o755)
            env = dict(os.environ, PATH=work + os.pathsep + os.environ["PATH"], DISPLAY=":99",
                       XDG_RUNTIME_DIR=work)
            server = EditorServer(QXTEX, open_browser=True, env=env)
            try:
                for _ in range(100):
                    if os.path.exists(log) and os.path.getsize(log):
                        break
                    time.sleep(0.05)
                with open(log) as f:
                    info = json.load(f)
                self.assertNotIn(server.token, " ".join(info["argv"]))
                self.assertEqual(info["mode"], "0o600")
                self.assertEqual(info["dir"], "0o700")
                self.assertIn(server.address, info["text"])
                opened = info["argv"][1]
            finally:
                server.close()
            self.assertFalse(os.path.exists(opened))


if __name__ == "__main__":
    QXTEX = sys.argv.pop(1)
    unittest.main()
