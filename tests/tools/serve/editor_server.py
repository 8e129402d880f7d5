"""Starts `qxtex serve` on a folder of its own and talks to it, for the
server's tests and the browser test; starts Debian's Chromium headless for
the browser tests and the editor's benchmark."""
import http.client
import json
import os
import shutil
import signal
import subprocess
import tempfile
import urllib.parse


CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"


def chromium_available():
    """Whether Chromium and its driver are installed."""
    return os.access(CHROMIUM, os.X_OK) and os.access(DRIVER, os.X_OK)


def headless_chromium(width, height, extra=(), browser_log=False):
    """A Selenium driver of headless Chromium with a window of width x
    height (needs python3-selenium); browser_log keeps the console's
    messages for driver.get_log("browser")."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    arguments = ["--headless=new", "--disable-gpu", "--disable-dev-shm-usage",
                 "--window-size=%d,%d" % (width, height), *extra]
    # Chromium's sandbox refuses to start as root.
    if os.geteuid() == 0:
        arguments.append("--no-sandbox")
    for argument in arguments:
        options.add_argument(argument)
    if browser_log:
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(DRIVER), options=options)


class EditorServer:
    def __init__(self, qxtex, folder=None, extra=(), open_browser=False, env=None):
        self.qxtex = qxtex
        self.temp = None
        if folder is None:
            self.temp = tempfile.TemporaryDirectory(prefix="qxserve-")
            folder = self.temp.name
        self.folder = folder
        self.process = subprocess.Popen(
            [qxtex, "serve", folder, *([] if open_browser else ["--no-open"]), "--port", "0",
             *extra],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        self.address = self.process.stdout.readline().strip()
        if not self.address.startswith("http://127.0.0.1:"):
            raise RuntimeError("no address: " + repr(self.address) + self.process.stderr.read())
        parts = urllib.parse.urlsplit(self.address)
        self.port = parts.port
        self.token = urllib.parse.parse_qs(parts.query)["token"][0]
        self.base = "http://127.0.0.1:%d" % self.port

    def request(self, method, path, body=None, token=True, headers=None):
        """(status, headers, bytes) of one request, with the run's token in
        its X-QX-Token header unless token is False; body a dict goes as
        JSON."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        sent = dict(headers or {})
        if token:
            sent["X-QX-Token"] = self.token
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
            sent["Content-Type"] = "application/json"
        connection.request(method, path, body=body, headers=sent)
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response.status, dict(response.getheaders()), data

    def json(self, method, path, body=None):
        status, _, data = self.request(method, path, body)
        return status, json.loads(data) if data else None

    def stop(self, sig=signal.SIGTERM):
        if self.process.stderr.closed:
            return self.process.returncode, ""
        if self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        stderr = self.process.stderr.read()
        self.process.stdout.close()
        self.process.stderr.close()
        return self.process.returncode, stderr

    def close(self):
        self.stop()
        if self.temp:
            self.temp.cleanup()
