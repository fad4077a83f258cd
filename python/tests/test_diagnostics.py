"""What the libraries print never reaches a script's own output: it goes to the
logger "photoline" at DEBUG level, and pass_diagnostics(True) lets it through."""
import json
import logging
import os
import subprocess
import sys

from conftest import sample

SCRIPT = """
import json, sys, photoline
for line in photoline.check_many(sys.argv[1:], jobs=2):
    print(json.dumps(line), flush=True)
print(json.dumps(photoline.focus(photoline.read_image(sys.argv[1]))), flush=True)
"""


def run_script(script, *args):
    return subprocess.run([sys.executable, "-c", script, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=dict(os.environ))


def test_a_script_printing_json_lines_prints_only_json():
    photos = [sample("text_defocus.jpg"), sample("rocket.jpg"), sample("plant.jpg")]
    done = run_script(SCRIPT, *photos)
    assert done.returncode == 0, done.stderr.decode()
    lines = done.stdout.decode().splitlines()
    assert len(lines) == len(photos) + 1
    for line in lines:
        json.loads(line)  # nothing but JSON
    assert b"LINE->" not in done.stderr and b"Thress" not in done.stderr, done.stderr.decode()[:300]


def test_the_libraries_text_goes_to_the_photoline_logger(caplog):
    import photoline
    with caplog.at_level(logging.DEBUG, logger="photoline"):
        photoline.check(sample("text_defocus.jpg"))
        list(photoline.check_many([sample("rocket.jpg")], jobs=1))
    texts = [r.getMessage() for r in caplog.records if r.name == "photoline"]
    assert any("LINE-> [EXIF]" in t for t in texts), texts[:5]
    assert all(r.levelno == logging.DEBUG for r in caplog.records if r.name == "photoline")


def test_pass_diagnostics_lets_the_text_through():
    done = run_script("import sys, photoline\nphotoline.pass_diagnostics(True)\nphotoline.check(sys.argv[1])\n",
                      sample("text_defocus.jpg"))
    assert done.returncode == 0, done.stderr.decode()
    assert b"LINE-> [EXIF]" in done.stdout + done.stderr
