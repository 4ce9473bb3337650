#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Months unattended, compressed: the real QM52 measuring owsim through ports/com1 on a private
Xvfb, with echo noise of 1 in 1000 slots and the adapter unplugged and plugged back in every
few minutes (owsim ended, later a new owsim under the same ports/com1 link). A reader checks
the export files all along.

Reports resident memory at the start and the end, processor time per cycle and per second
while unplugged, the replugs after which measuring resumed by itself, the time from a replug
to the first good value in the export file, failures exported while the adapter was there,
and whether every export file read held one whole line. Not part of CI.

Usage: taskset -c 2-7 bench/soak_unattended.py [--minutes 60] [--build build]
           [--plug-interval 180] [--unplugged 12] [--owsim-options "--line-timing ..."]
Exit code 1 when a file read was not one whole line or measuring did not resume.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

EXPORT_LINE = re.compile(rb"^[+-]?[0-9]+\.[0-9]'[CF]\r\n$")
FAILED_VALUE = b"+1000.0'C\r\n"
READ_PAUSE_S = 0.01     # between two reads of the export files
WARM_UP_S = 30          # measuring before the first memory and processor figures
START_LIMIT_S = 60      # search and first export
QUIET_AFTER_UNPLUG_S = 3  # the failure is reported by then; processor time counts after it
SIM_TEMP = "21.5"
NOISE_FAULT = "noise 1"  # per slot echo, in 1000



def thread_cpu(pid):
    """Processor seconds per thread name, of the live threads, to the nanosecond (the tick
    counts of /proc/PID/stat are 10 ms coarse, more than a second of unplugged cycles costs)."""
    result = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                seconds = int(f.read().split()[0]) / 1e9
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
        except FileNotFoundError:
            continue  # a thread that has just ended
        result[name] = result.get(name, 0.0) + seconds
    return result


def cpu_seconds(pid):
    return sum(thread_cpu(pid).values())


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def point_link(link, target):
    """Swapped in one step: COM1 never falls through to a real serial port."""
    staged = link + ".new"
    if os.path.lexists(staged):
        os.remove(staged)
    os.symlink(target, staged)
    os.replace(staged, link)


class Adapter:
    """owsim with a control channel, behind ports/com1."""

    def __init__(self, build, link, fault, options):
        args = [os.path.join(build, "owsim"), "--type", "ds18b20", "--temp", SIM_TEMP] + options
        if fault:
            args += ["--fault", fault]
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, bufsize=1)
        slave = self.proc.stdout.readline().strip()
        self.link = link
        point_link(link, slave)

    def command(self, line):
        self.proc.stdin.write(line + "\n")
        return self.proc.stdout.readline().strip()

    def conversions(self):
        stats = dict(kv.split("=") for kv in self.command("stats").split()[1:])
        return int(stats["convert"])

    def unplug(self):
        # The link goes first: the pseudo-terminal's number is free once owsim has ended and
        # may go to another program's terminal, which a reopen must not reach.
        point_link(self.link, "not-connected")
        self.proc.send_signal(signal.SIGTERM)
        self.proc.wait()


class ExportReader(threading.Thread):
    """Reads both export files in a loop; remembers bad reads and each export's value."""

    def __init__(self, folder):
        super().__init__(daemon=True)
        self.files = [os.path.join(folder, "DATA", n) for n in ("tempC.txt", "tempF.txt")]
        self.running = True
        self.checking = False  # from the first export on: before it the files are empty
        self.reads = 0
        self.bad = []
        self.last = None
        self.last_inode = None
        self.exports = []  # (time first seen, Celsius line) of each export

    def run(self):
        while self.running:
            for path in self.files:
                try:
                    with open(path, "rb") as f:
                        text = f.read()
                        inode = os.fstat(f.fileno()).st_ino  # each export is a new file
                except FileNotFoundError:
                    continue
                whole = EXPORT_LINE.match(text) is not None
                if self.checking:
                    self.reads += 1
                    if not whole:
                        self.bad.append(text)
                if whole and path.endswith("tempC.txt") and inode != self.last_inode:
                    self.last, self.last_inode = text, inode
                    self.exports.append((time.monotonic(), text))
            time.sleep(READ_PAUSE_S)

    def first_good_after(self, since):
        for when, text in self.exports:
            if when >= since and text != FAILED_VALUE:
                return when
        return None


def start_xvfb(work):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                             "-screen", "0", "1024x768x24"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        display = ":" + f.readline().strip()
    return xvfb, display


def start_qm52(build, work, display):
    for name in ("QM52", "libuartio.so", "libqm52sound.so"):
        shutil.copy(os.path.join(build, name), work)
    for sub in ("config", "runtime"):
        os.makedirs(os.path.join(work, sub), mode=0o700, exist_ok=True)
    with open(os.path.join(work, "QM.ini"), "wb") as f:
        f.write(b"[GENERAL]\r\nAutoRun=1\r\nPORT=1\r\n[DATA]\r\nSave=1\r\nPeriodSave=1\r\n")
    env = dict(os.environ, DISPLAY=display, HOME=work, TMPDIR=work,
               XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_RUNTIME_DIR=os.path.join(work, "runtime"))
    return subprocess.Popen([os.path.join(work, "QM52")], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wait_for(condition, limit):
    deadline = time.monotonic() + limit
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def soak(args, work):
    build = os.path.abspath(args.build)
    ports = os.path.join(work, "ports")
    os.makedirs(ports)
    for n in (2, 3, 4):
        os.symlink("not-connected", os.path.join(ports, f"com{n}"))
    link = os.path.join(ports, "com1")

    xvfb, display = start_xvfb(work)
    # The search at the start runs without noise: a noisy search that finds nothing would
    # end in the demonstration question, which nobody answers here.
    options = args.owsim_options.split()
    adapter = Adapter(build, link, None, options)
    qm52 = start_qm52(build, work, display)
    reader = ExportReader(work)
    reader.start()
    try:
        if not wait_for(lambda: reader.last not in (None, FAILED_VALUE), START_LIMIT_S):
            print("QM52 did not start measuring")
            return 1
        reader.checking = True
        adapter.command("fault " + NOISE_FAULT)
        time.sleep(WARM_UP_S)

        rss_start = rss_kib(qm52.pid)
        cpu_start = cpu_seconds(qm52.pid)
        start = time.monotonic()
        end = start + args.minutes * 60
        conversions = adapter.conversions()
        replugs, resumed, latencies, unplugged_cpu = 0, 0, [], []
        unplugged_threads, unplugged_seconds = {}, 0.0  # thread name: processor seconds
        unplugged_windows = []  # (unplugged, first good value after the replug)

        while time.monotonic() + args.plug_interval < end:
            time.sleep(args.plug_interval)
            conversions += adapter.conversions()
            adapter.unplug()
            gone = time.monotonic()
            time.sleep(QUIET_AFTER_UNPLUG_S)
            threads_before = thread_cpu(qm52.pid)
            time.sleep(args.unplugged - QUIET_AFTER_UNPLUG_S)
            threads_after = thread_cpu(qm52.pid)
            for name, seconds in threads_after.items():
                unplugged_threads[name] = (unplugged_threads.get(name, 0.0) + seconds -
                                           threads_before.get(name, 0.0))
            unplugged_seconds += args.unplugged - QUIET_AFTER_UNPLUG_S
            unplugged_cpu.append((sum(threads_after.values()) - sum(threads_before.values())) /
                                 (args.unplugged - QUIET_AFTER_UNPLUG_S))
            adapter = Adapter(build, link, NOISE_FAULT, options)
            back = time.monotonic()
            replugs += 1
            good = None
            if wait_for(lambda: reader.first_good_after(back) is not None, 30):
                good = reader.first_good_after(back)
                resumed += 1
                latencies.append(good - back)
            unplugged_windows.append((gone, good if good is not None else end))
            print(f"replug {replugs}: measuring again after "
                  f"{'-' if good is None else f'{good - back:.2f} s'}, "
                  f"{unplugged_cpu[-1] * 1000:.2f} ms CPU per s while unplugged", flush=True)

        time.sleep(max(0.0, end - time.monotonic()))
        conversions += adapter.conversions()
        elapsed = time.monotonic() - start
        cpu = cpu_seconds(qm52.pid) - cpu_start
        rss_end = rss_kib(qm52.pid)
    finally:
        reader.running = False
        qm52.send_signal(signal.SIGTERM)
        qm52.wait()
        adapter.unplug()
        xvfb.terminate()
        xvfb.wait()
    reader.join()

    false_failures = sum(
        1 for when, text in reader.exports
        if text == FAILED_VALUE and start <= when <= end and
        not any(gone <= when <= good for gone, good in unplugged_windows))
    cycles = elapsed  # one cycle per second
    print(f"soak: {elapsed / 60:.1f} min, noise {NOISE_FAULT.split()[1]} in 1000 slot echoes, "
          f"{conversions} conversions")
    print(f"rss: start {rss_start} KiB, end {rss_end} KiB")
    print(f"cpu: {cpu * 1000 / cycles:.2f} ms per cycle (whole process, unplugged times included)")
    if unplugged_cpu:
        print(f"cpu while unplugged: {min(unplugged_cpu) * 1000:.2f} to "
              f"{max(unplugged_cpu) * 1000:.2f} ms per s; by thread: " +
              ", ".join(f"{name} {seconds * 1000 / unplugged_seconds:.2f}"
                        for name, seconds in sorted(unplugged_threads.items())))
    print(f"reconnects: measuring resumed after {resumed} of {replugs} replugs without help")
    if latencies:
        print(f"replug to first good value exported: {min(latencies):.2f} to "
              f"{max(latencies):.2f} s, mean {sum(latencies) / len(latencies):.2f} s")
    print(f"failures exported while the adapter was there: {false_failures}")
    print(f"export files: {reader.reads} reads, {len(reader.bad)} not one whole line"
          + (f" (first: {reader.bad[0]!r})" if reader.bad else ""))
    return 0 if not reader.bad and resumed == replugs else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--minutes", type=float, default=60)
    parser.add_argument("--build", default="build")
    parser.add_argument("--plug-interval", type=float, default=180,
                        help="seconds plugged in between two unplugs")
    parser.add_argument("--unplugged", type=float, default=12, help="seconds unplugged")
    parser.add_argument("--owsim-options", default="",
                        help='more owsim options, e.g. "--line-timing --latency 1"')
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="qm52-soak-")
    try:
        return soak(args, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
