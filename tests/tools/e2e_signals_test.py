#!/usr/bin/env python3
"""The player stopped by a signal: SIGINT (Ctrl+C in a terminal) and SIGTERM close it as its
window's close button does, with a window (under Xvfb) and without one: status 0, the log
written to its end; the lock file each copy keeps in $XDG_RUNTIME_DIR is there while it runs
and gone once it ended. A box open when the signal comes answers as its Cancel first: one
signal refuses the password prompt (status 1) or declines the run-app question and closes the
playing show (status 0). A signal that comes before the player takes calls (its start hangs on
a display that does not answer) ends it with the signal's default effect. Arguments: the folder
holding the built tools, and optionally one scenario (see e2e_common.py).
Nothing the player started outlives it: given no session bus (none named, none at
$XDG_RUNTIME_DIR/bus), it has none started for it (SDL's video start would have the D-Bus library
start one for the display, X11's autolaunch, which kept an ssh -X session open). A bus the
address itself asks to be started ("autolaunch:") ends on SIGTERM: it begins with SIGTERM let
in, while every thread of the player but the one that waits for it still holds it back."""
import ctypes
import os
import shutil
import signal
import socket
import sys
import time

from e2e_common import DEADLINE, TIME_SCALE, Failure, MainRoad, Skipped, check, run, scenario, wait_for

CLOSE_LINE = "Signal %d: closing the player"


def runtime_folder(session):
    """A runtime folder of the scenario's own, for the player's lock file; (folder, environment)."""
    folder = os.path.join(session.tmp, "run")
    os.makedirs(folder, mode=0o700)
    return folder, dict(session.env, XDG_RUNTIME_DIR=folder)


def lock_files(folder):
    return sorted(n for n in os.listdir(folder) if n.endswith(".lock"))


def stop_and_check(session, player, folder, signum):
    check(len(lock_files(folder)) == 1, f"the running player keeps one lock file in {folder}: {lock_files(folder)}")
    player.proc.send_signal(signum)
    status = player.wait_exit()
    check(status == 0, f"the player ended with status {status} after signal {signum}, expected 0")
    check(CLOSE_LINE % signum in player.log(), f"the log does not end with the close for signal {signum}")
    check(lock_files(folder) == [], f"the player left its lock file behind: {lock_files(folder)}")


@scenario("sigint_closes_a_window")
def sigint_closes_a_window(session):
    out = session.shows("mainroad")
    road = MainRoad(session.expect())
    folder, env = runtime_folder(session)
    player = session.start(os.path.join(out, road.expect["files"]["mainroad"]), env=env)
    player.find_window(road.caption)
    player.wait_show(road)
    stop_and_check(session, player, folder, signal.SIGINT)


@scenario("a_signal_cancels_an_open_box")
def a_signal_cancels_an_open_box(session):
    out = session.shows("password", "runapp")
    files = session.expect()["files"]
    player = session.start(os.path.join(out, files["password"]))
    player.find_window("Password required")
    player.proc.send_signal(signal.SIGTERM)
    status = player.wait_exit()
    check(status == 1, f"the player ended with status {status} after SIGTERM at the password prompt, expected 1")
    check(CLOSE_LINE % signal.SIGTERM in player.log(), "the log does not say the signal closed the player")

    env = dict(session.env, PATH=os.path.join(out, "bin") + os.pathsep + session.env["PATH"])
    player = session.start(os.path.join(out, files["runapp"]), env=env)
    player.find_window("Quorvane Player")
    player.proc.send_signal(signal.SIGINT)
    status = player.wait_exit()
    check(status == 0, f"the player ended with status {status} after SIGINT at the run-app question, expected 0")
    log = player.log()
    check(CLOSE_LINE % signal.SIGINT in log, "the log does not say the signal closed the player")
    check("Launch: the program was not started: runapp-standin" in log, "the question was not answered Cancel")
    check(not os.path.exists(os.path.join(out, "bin", "runapp-standin.log")), "the program ran")


@scenario("a_signal_stops_a_start_that_hangs")
def a_signal_stops_a_start_that_hangs(session):
    # A display that takes the player's connection and never answers: the player hangs in its
    # start, before it takes calls.
    server = socket.socket(socket.AF_UNIX)
    try:
        for number in range(700 + os.getpid() % 200, 1000):
            try:
                server.bind(f"\0/tmp/.X11-unix/X{number}")  # where X clients look first on Linux
                break
            except OSError:
                continue
        else:
            raise Failure("no free display number")
        server.listen(1)
        server.settimeout(DEADLINE)
        player = session.start(os.path.join(session.tmp, "never-opened.vykav"),
                               env=dict(session.env, DISPLAY=f":{number}"))
        try:
            connection, _ = server.accept()
        except socket.timeout:
            raise Failure("the player never connected to the display") from None
        player.proc.send_signal(signal.SIGTERM)
        status = player.wait_exit()
        connection.close()
    finally:
        server.close()
    check(status == -signal.SIGTERM, f"the player ended with status {status}, expected the default effect of SIGTERM")


def start_headless(session):
    """The player on the main-road show without a display, once it answers signals; (player, folder)."""
    out = session.shows("mainroad")
    road = MainRoad(session.expect())
    folder, env = runtime_folder(session)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    player = session.start(os.path.join(out, road.expect["files"]["mainroad"]), env=env)
    # The show is opened by the first turn of the message loop: from then on the player
    # answers signals.
    if not wait_for(lambda: "DragDrop FN:" in player.log() or not player.running()):
        raise Failure("the headless player never began to open its show")
    player.require_running("the signal was sent")
    check("No display: playing without a window." in player.stderr(), "the player did not say it plays headless")
    return player, folder


def process_state(pid):
    """The state letter of /proc/PID/stat ("T": stopped), "" once the process is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return ""


@scenario("sigterm_closes_a_headless_player")
def sigterm_closes_a_headless_player(session):
    player, folder = start_headless(session)
    stop_and_check(session, player, folder, signal.SIGTERM)


@scenario("a_second_signal_ends_a_player_at_once")
def a_second_signal_ends_a_player_at_once(session):
    # Stopped, the player cannot close before both signals are there: the one handled second
    # takes its default effect, whichever thread takes either.
    player, _ = start_headless(session)
    pid = player.proc.pid
    player.proc.send_signal(signal.SIGSTOP)
    if not wait_for(lambda: process_state(pid) in ("T", "")):
        raise Failure("the player did not stop")
    player.require_running("the signals were sent")
    player.proc.send_signal(signal.SIGINT)
    player.proc.send_signal(signal.SIGTERM)
    player.proc.send_signal(signal.SIGCONT)
    status = player.wait_exit()
    check(status in (-signal.SIGINT, -signal.SIGTERM),
          f"the player ended with status {status}, expected the default effect of the second signal")


# prctl's option that makes this process the reaper of its orphaned descendants.
PR_SET_CHILD_SUBREAPER = 36


def status_field(path, name):
    """The value of the line "NAME:" of a /proc status file, "" when it cannot be read."""
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(name + ":"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return ""


def blocks(path, signum):
    return int(status_field(path, "SigBlk") or "0", 16) >> (signum - 1) & 1 == 1


def adopted(name):
    """The pids of this process's children (its own or orphans it adopted) running `name`."""
    me = str(os.getpid())
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        if status_field(f"/proc/{pid}/status", "PPid") == me and status_field(f"/proc/{pid}/status", "Name") == name:
            found.append(int(pid))
    return found


def end_adopted(pids, signum):
    """Sends signum to each of pids and reaps them; the pids still running after DEADLINE."""
    for pid in pids:
        try:
            os.kill(pid, signum)
        except ProcessLookupError:
            pass
    left = set(pids)
    deadline = time.monotonic() + DEADLINE
    while left and time.monotonic() < deadline:
        for pid in list(left):
            try:
                if os.waitpid(pid, os.WNOHANG)[0] == pid:
                    left.discard(pid)
            except ChildProcessError:
                left.discard(pid)
        time.sleep(0.05)
    return sorted(left)


def alive_adopted():
    """The pids of this process's children that still run (its own, or orphans it adopted)."""
    me = str(os.getpid())
    return [int(pid) for pid in filter(str.isdigit, os.listdir("/proc"))
            if status_field(f"/proc/{pid}/status", "PPid") == me and process_state(pid) not in ("Z", "X", "")]


def named(pids):
    return ", ".join(f"{status_field(f'/proc/{pid}/status', 'Name')} ({pid})" for pid in pids)


def adopt_orphans():
    """Makes this process the reaper of the orphans of what it starts (the daemons a player
    starts are adopted here, and can be found and ended); Skipped where it cannot be."""
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise Skipped("this process cannot adopt what the player starts (prctl)")


@scenario("nothing_outlives_the_player")
def nothing_outlives_the_player(session):
    adopt_orphans()
    out = session.shows("mainroad")
    road = MainRoad(session.expect())
    # No bus named and none in the runtime folder, as in an ssh -X session or a bare X session.
    _, env = runtime_folder(session)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    player = session.start(os.path.join(out, road.expect["files"]["mainroad"]), env=env)
    try:
        player.find_window(road.caption)
        player.wait_show(road)
        player.focus()
        player.key("Escape")
        check(player.wait_exit() == 0, "the player did not end with status 0 on Esc")
        # Whatever the player started and left running was adopted here as the player ended.
        if not wait_for(lambda: not alive_adopted(), DEADLINE):
            raise Failure(f"processes the player started outlive it: {named(alive_adopted())}")
    finally:
        end_adopted(alive_adopted(), signal.SIGKILL)


@scenario("a_bus_asked_to_start_ends_on_sigterm")
def a_bus_asked_to_start_ends_on_sigterm(session):
    machine_id = [p for p in ("/etc/machine-id", "/var/lib/dbus/machine-id") if os.path.exists(p)]
    if not shutil.which("dbus-launch") or not machine_id:
        raise Skipped("no autolaunch of a session bus here (dbus-launch or the machine id is missing)")
    adopt_orphans()
    out = session.shows("mainroad")
    road = MainRoad(session.expect())
    env = dict(session.env, DBUS_SESSION_BUS_ADDRESS="autolaunch:")
    player = session.start(os.path.join(out, road.expect["files"]["mainroad"]), env=env)
    buses = []
    try:
        player.find_window(road.caption)
        # The bus is up before the video start returns; dbus-launch and the daemon left their parents.
        wait_for(lambda: adopted("dbus-daemon"), seconds=5 * TIME_SCALE)
        buses = adopted("dbus-daemon") + adopted("dbus-launch")
        if not adopted("dbus-daemon"):
            raise Skipped("the player started no session bus (SDL without D-Bus, or no autolaunch)")
        for pid in buses:
            check(not blocks(f"/proc/{pid}/status", signal.SIGTERM),
                  f"{status_field(f'/proc/{pid}/status', 'Name')} ({pid}), started by the player, holds SIGTERM "
                  f"back (SigBlk {status_field(f'/proc/{pid}/status', 'SigBlk')})")
        tasks = f"/proc/{player.proc.pid}/task"
        held = [f"{t} {status_field(f'{tasks}/{t}/status', 'Name')}" for t in os.listdir(tasks)
                if not blocks(f"{tasks}/{t}/status", signal.SIGTERM)]
        # The thread that takes the stop signals shows them let in while it waits for them.
        check(len(held) <= 1, f"threads of the player ({player.proc.pid}) let SIGTERM in: {held}, expected only "
                              "the one waiting for it")
        player.proc.send_signal(signal.SIGTERM)
        check(player.wait_exit() == 0, "the player did not close on SIGTERM")
        left = end_adopted(buses, signal.SIGTERM)
        check(left == [], f"the session bus did not end on SIGTERM: {left}")
    finally:
        end_adopted(adopted("dbus-daemon") + adopted("dbus-launch"), signal.SIGKILL)


if __name__ == "__main__":
    sys.exit(run(__file__))
