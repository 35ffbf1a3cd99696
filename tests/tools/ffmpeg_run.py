"""ffmpeg as the fixture generators run it: quiet but for errors, overwriting its output, and
raising when it fails."""
import subprocess


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", *args], check=True)
