#!/usr/bin/env python3
"""Opens a bank page in headless Chromium through the DevTools protocol (over
a pipe, no network), waits for its self-test, and prints one JSON object:
the page's report, every console message and log entry, every failed
request, and axe-core's violations when its script is given. Leaves a
screenshot of the page, and one of the first edited tone's section.

    page_check.py CHROMIUM PAGE.HTM SCREENSHOT.PNG [--width N] [--dark]
                  [--section SHOT.PNG] [--axe axe.min.js] [--drive] [--tone N]

The screenshot shows the tone the driver leaves open, or with --tone that
tone's editor.

With --drive it then works the first looped tone's editor through the
browser's own input (mouse, touch, wheel and keys, hit-tested as a user's
are) and reports the loop points after each step.

With --memory it opens the first tone's editor, then visits every tone in
turn (as `]` does) and goes back to the overview, and reports the renderers'
resident memory (KiB), the page's elements and its canvases' pixels after
the first editor opened and at the end, each after a garbage collection.
--scale sets the device pixel ratio.

With --structure it makes a tone in an empty slot, replaces one with a wave
and removes one, through the page's controls, and reports the saved bank,
list and tones (base64).
"""
import argparse
import base64
import json
import os
import subprocess
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("chromium")
    parser.add_argument("page")
    parser.add_argument("screenshot")
    parser.add_argument("--width", type=int, default=1280)
    parser.add_argument("--dark", action="store_true")
    parser.add_argument("--section")
    parser.add_argument("--axe")
    parser.add_argument("--drive", action="store_true")
    parser.add_argument("--tone", type=int, help="open this tone's editor for the screenshot")
    parser.add_argument("--memory", action="store_true")
    parser.add_argument("--structure", action="store_true", help="make, replace and remove tones, then save")
    parser.add_argument("--scale", type=float, default=1)
    parser.add_argument("--before-shot", help="a script the page runs before the screenshot (documentation shots)")
    args = parser.parse_args()
    chromium, page, screenshot = args.chromium, args.page, args.screenshot
    # Chromium reads commands on its descriptor 3 and answers on 4.
    to_chrome_r, to_chrome_w = os.pipe()
    from_chrome_r, from_chrome_w = os.pipe()
    profile = tempfile.mkdtemp(prefix="korvex-chromium-")

    def child_fds():
        # Into place, and kept across the exec (a descriptor that already is
        # 3 or 4 keeps its close-on-exec flag through dup2).
        os.dup2(to_chrome_r, 3)
        os.dup2(from_chrome_w, 4)
        os.set_inheritable(3, True)
        os.set_inheritable(4, True)

    proc = subprocess.Popen(
        [chromium, "--headless=new", "--disable-gpu", "--remote-debugging-pipe", "--user-data-dir=" + profile,
         "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--autoplay-policy=no-user-gesture-required", "about:blank"]
        + (["--no-sandbox"] if hasattr(os, "geteuid") and os.geteuid() == 0 else []),
        preexec_fn=child_fds, close_fds=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(to_chrome_r)
    os.close(from_chrome_w)
    out = os.fdopen(to_chrome_w, "wb", buffering=0)
    inp = os.fdopen(from_chrome_r, "rb", buffering=0)
    pending = b""
    events = []
    next_id = [0]

    def receive():
        nonlocal pending
        while b"\0" not in pending:
            chunk = inp.read(65536)
            if not chunk:
                raise SystemExit("Chromium closed its pipe")
            pending += chunk
        message, pending = pending.split(b"\0", 1)
        return json.loads(message)

    def call(method, params=None, session=None):
        next_id[0] += 1
        message = {"id": next_id[0], "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        out.write(json.dumps(message).encode() + b"\0")
        while True:
            reply = receive()
            if reply.get("id") == next_id[0]:
                if "error" in reply:
                    raise SystemExit(f"{method}: {reply['error']}")
                return reply.get("result", {})
            events.append(reply)

    try:
        target = call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Runtime", "Log", "Page", "Network"):
            call(domain + ".enable", session=session)
        call("Emulation.setDeviceMetricsOverride",
             {"width": args.width, "height": 1000, "deviceScaleFactor": args.scale, "mobile": args.width < 600},
             session=session)
        if args.dark:
            call("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": "dark"}]},
                 session=session)
        if args.memory:
            # The visits are the measure's own: the self-test does not run.
            call("Page.addScriptToEvaluateOnNewDocument", {"source": "window.korvexNoSelftest = true"}, session=session)
        call("Page.navigate", {"url": "file://" + driven_copy(page, profile)}, session=session)
        while not any(e.get("method") == "Page.loadEventFired" for e in events):
            events.append(receive())
        report = call("Runtime.evaluate", {"expression": "window.korvexSelftest", "awaitPromise": True,
                                           "returnByValue": True}, session=session)
        violations = None
        if args.axe:
            with open(args.axe, encoding="utf-8") as f:
                call("Runtime.evaluate", {"expression": f.read()}, session=session)
            found = call("Runtime.evaluate", {
                "expression": "axe.run(document).then(r => r.violations.map(v => ({id: v.id, impact: v.impact, "
                              "nodes: v.nodes.map(n => n.target.join(' '))})))",
                "awaitPromise": True, "returnByValue": True}, session=session)
            violations = found.get("result", {}).get("value")
        if args.tone is not None:
            call("Runtime.evaluate", {"expression": "location.hash = '#tone-%d'; new Promise(r => setTimeout(r, 100))"
                                      % args.tone, "awaitPromise": True}, session=session)
        if args.before_shot:
            call("Runtime.evaluate", {"expression": "(async () => { %s })()" % args.before_shot, "awaitPromise": True},
                 session=session)
        shot = call("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True}, session=session)
        with open(screenshot, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        if args.section:
            box = call("Runtime.evaluate", {
                "expression": "(() => { const s = document.querySelector('.stage:not([hidden])');"
                              " const e = document.querySelector('section.tone .editor');"
                              " const r = (window.korvexSeamSection || e).getBoundingClientRect();"
                              " return {x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height}; })()",
                "returnByValue": True}, session=session)["result"]["value"]
            shot = call("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True,
                                                   "clip": dict(box, scale=1)}, session=session)
            with open(args.section, "wb") as f:
                f.write(base64.b64decode(shot["data"]))
        driven = drive(call, session) if args.drive else None
        memory = measure_memory(call, session) if args.memory else None
        structure = call("Runtime.evaluate", {"expression": "window.korvexStructure()", "awaitPromise": True,
                                              "returnByValue": True}, session=session).get("result", {}).get("value") \
            if args.structure else None
    finally:
        proc.kill()
        proc.wait()
    console = [e["params"] for e in events if e.get("method") in ("Runtime.consoleAPICalled", "Runtime.exceptionThrown")]
    log = [e["params"]["entry"] for e in events if e.get("method") == "Log.entryAdded"]
    failed = [e["params"] for e in events if e.get("method") == "Network.loadingFailed"]
    value = report.get("result", {}).get("value")
    print(json.dumps({"report": value, "console": console, "log": log, "failed": failed, "axe": violations,
                      "drive": driven, "memory": memory, "structure": structure}))


def driven_copy(page, folder):
    """The page with the test's driver (page_driver.js, beside this script)
    put inside its own script, before that script's last line, so that it
    reaches the page's state; the page itself carries no test code."""
    with open(page, encoding="utf-8") as f:
        html = f.read()
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "page_driver.js"), encoding="utf-8") as f:
        driver = f.read()
    end = html.rindex("})();", 0, html.rindex("</script>"))
    path = os.path.join(folder, os.path.basename(page))
    with open(path, "w", encoding="utf-8") as f:
        f.write(html[:end] + driver + html[end:])
    return path


def measure_memory(call, session):
    """The renderers' memory after the first editor opened and after every
    tone was visited and the overview shown again."""
    def evaluate(expression):
        return call("Runtime.evaluate", {"expression": expression, "awaitPromise": True, "returnByValue": True},
                    session=session).get("result", {}).get("value")

    def sample():
        call("HeapProfiler.collectGarbage", session=session)
        evaluate("new Promise(r => setTimeout(r, 200))")
        resident = 0
        for process in call("SystemInfo.getProcessInfo").get("processInfo", []):
            if process.get("type") != "renderer":
                continue
            try:
                with open("/proc/%d/status" % process["id"]) as f:
                    resident += next(int(l.split()[1]) for l in f if l.startswith("VmRSS:"))
            except (OSError, StopIteration):
                pass
        page = evaluate("(() => { const c = [...document.querySelectorAll('canvas')]; return {elements: "
                        "document.getElementsByTagName('*').length, canvases: c.length, pixels: "
                        "c.reduce((s, x) => s + x.width * x.height, 0)}; })()")
        return dict(page, resident=resident)

    call("HeapProfiler.enable", session=session)
    numbers = evaluate("[...document.querySelectorAll('li.tile a')].map(a => a.getAttribute('href'))")
    evaluate("location.hash = '%s'; new Promise(r => setTimeout(r, 100))" % numbers[0])
    first = sample()
    for href in numbers[1:]:
        evaluate("location.hash = '%s'; new Promise(r => requestAnimationFrame(() => setTimeout(r, 20)))" % href)
    evaluate("location.hash = '#'; new Promise(r => setTimeout(r, 100))")
    return {"first": first, "after": sample()}


def drive(call, session):
    """Real input on the first tone whose loop lies in its data."""
    def value(expression):
        return call("Runtime.evaluate", {"expression": expression, "returnByValue": True},
                    session=session).get("result", {}).get("value")

    def mouse(kind, x, y, buttons=1, **more):
        call("Input.dispatchMouseEvent", dict({"type": kind, "x": x, "y": y, "button": "left", "buttons": buttons,
                                               "clickCount": 1}, **more), session=session)

    def key(name, code, virtual, modifiers=0):
        for kind in ("keyDown", "keyUp"):
            call("Input.dispatchKeyEvent", {"type": kind, "key": name, "code": code, "windowsVirtualKeyCode": virtual,
                                            "modifiers": modifiers}, session=session)

    section = value("(() => { const h = [...document.querySelectorAll('.handle.end')].find(h => !h.hidden);"
                    " return h ? '#' + h.closest('section').id : null; })()")
    if not section:
        return None
    points = "[...document.querySelectorAll('%s .handle')].map(h => Number(h.getAttribute('aria-valuenow')))" % section
    # The whole tone, in the middle of the window.
    value("(() => { const s = document.querySelector('%s'); [...s.querySelectorAll('button')]"
          ".find(b => b.textContent === 'Whole tone').click(); s.querySelector('.stage').scrollIntoView({block: 'center'}); })()"
          % section)

    def centre(selector):
        return value("(() => { const r = document.querySelector('%s %s').getBoundingClientRect();"
                     " return [r.left + r.width / 2, r.top + r.height / 2, r.left, r.width]; })()" % (section, selector))

    steps = {"before": value(points)}
    x, y, _, _ = centre(".handle.end")
    mouse("mousePressed", x, y)
    for k in range(1, 9):
        mouse("mouseMoved", x - 5 * k, y)
    mouse("mouseReleased", x - 40, y, 0)
    steps["mouse"] = value(points)
    steps["field"] = value("Number(document.querySelector('%s input.point:last-of-type').value)" % section)
    x, y, _, _ = centre(".handle.start")
    call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]}, session=session)
    for k in range(1, 5):
        call("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": [{"x": x + 5 * k, "y": y}]}, session=session)
    call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []}, session=session)
    steps["touch"] = value(points)
    value("document.querySelector('%s .handle.end').focus()" % section)
    key("ArrowRight", "ArrowRight", 39)
    steps["arrow"] = value(points)
    key("z", "KeyZ", 90, modifiers=2)
    steps["undo"] = value(points)
    _, y, left, width = centre("canvas.wave")
    mouse("mouseWheel", left + width / 2, y, 0, deltaX=0, deltaY=-400)
    steps["zoomed"] = value("document.querySelector('%s canvas.strip').hidden === false" % section)
    return steps


main()
