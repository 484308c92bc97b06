#!/usr/bin/env python3
"""A service bench session against the device simulator, as a technician runs one.

Ports are filled and emptied at random: most devices complete and start their system, some
complete and fall back into fastboot mode, some refuse a write, some never come back after
their reboot, some are listed in another mode or as "no permissions"; about one plug-in in
fifteen comes too soon after a completed device left its port. The technician reacts to what
the bench prints, as at a real bench. At the end the summary is checked against what was
plugged in and against the simulator's call log, entry for entry, and the exit status against
the one those entries call for.
"""

import argparse
import fcntl
import heapq
import os
import random
import re
import selectors
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
USER_FOLDER = ROOT / "build" / "linux" / "user-folder"

STEPS = {
    "fwbl1": "[2 of 10] Flashing fwbl1",
    "bl2": "[3 of 10] Flashing bl2",
    "tzsw": "[4 of 10] Flashing tzsw",
    "bootloader": "[5 of 10] Flashing bootloader",
    "kernel": "[6 of 10] Flashing kernel",
    "ramdisk": "[7 of 10] Flashing ramdisk",
    "system": "[8 of 10] Flashing system",
    "userdata": "[9 of 10] Flashing userdata",
    "fat": "[10 of 10] Erasing FAT",
}
# A whole run's calls for one device, after "fastboot/fastboot -s usb:PATH ".
RUN = [
    "flash bootloader ./fastboot_images/u-boot_recover_partition_ver.bin",
    "reboot",
    "flash fwbl1 ./fastboot_images/bl/bl1.bin",
    "flash bl2 ./fastboot_images/bl/bl2.bin",
    "flash tzsw ./fastboot_images/bl/tzsw.bin",
    "flash bootloader ./fastboot_images/u-boot.bin",
    "flash kernel ./fastboot_images/r58-kernel",
    "flash ramdisk ./fastboot_images/r58-ramdisk.img",
    "flash system ./fastboot_images/r58-system.img",
    "flash userdata ./fastboot_images/r58-userdata.img",
    "erase fat",
    "reboot",
]
RUN_START = RUN[0]

BACK_ENDING = (
    "in fastboot mode again within 10 seconds of the completed run, so not flashed: the "
    "completed device back (its system did not start), or another one plugged in too soon; "
    "unplug it and plug it in again 10 seconds later to have it recovered")
NO_PERMISSION_ENDING = (
    'listed as "no permissions": this user may not open it, so not flashed; run '
    "tavik-recovery-cli --install-udev-rule, plug it in again and recover it")


def mode_ending(state):
    return (f'listed as "{state}", not in fastboot mode, so not flashed; put it into '
            "fastboot mode and recover it")


def not_back_ending(wait):
    return (f"did not come back in fastboot mode within {wait} seconds of its reboot; put it "
            "into fastboot mode again to have it recovered from step 1")


def peak_memory(pid):
    """The process's peak resident memory so far in kB (VmHWM), 0 once it has gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class Unit:
    """One device plugged into a port: what it does and what the bench must say of it."""

    def __init__(self, kind, detail=None):
        self.kind = kind  # away, back, fail, never, alone, early
        self.detail = detail  # the refused partition, or the listed state

    def directives(self):
        return {
            "away": "stay-away\n",
            "early": "stay-away\n",
            "back": "reboot-absent 3\n",
            "fail": f"fail {self.detail}\n",
            "never": "reboot-absent 1000000\n",
            "alone": ("no-permissions\n" if self.detail == "no permissions"
                      else f"state {self.detail}\n"),
        }[self.kind]

    def runs(self):
        """The calls of its run, or None when it is never taken."""
        if self.kind in ("away", "back"):
            return RUN
        if self.kind == "fail":
            last = next(i for i, call in enumerate(RUN)
                        if i > 1 and call.split()[1] == self.detail)
            return RUN[:last + 1]
        if self.kind == "never":
            return RUN[:2]
        return None

    def entries(self, wait):
        """What the summary says of it: (group, ending), in order."""
        if self.kind == "away":
            return [("Completed", "")]
        if self.kind == "back":
            return [("Completed", ""), ("Not flashed", BACK_ENDING)]
        if self.kind == "fail":
            return [("Failed", "failed at " + STEPS[self.detail])]
        if self.kind == "never":
            return [("Did not come back", not_back_ending(wait))]
        if self.kind == "early":
            return [("Not flashed", BACK_ENDING)]
        if self.detail == "no permissions":
            return [("Not flashed", NO_PERMISSION_ENDING)]
        return [("Not flashed", mode_ending(self.detail))]


class Port:
    def __init__(self, path):
        self.path = path
        self.unit = None  # plugged in now
        self.units = []  # every unit, in the order plugged in
        self.running = False  # its run is under way, as far as the bench has said
        # Since a completed run, the port takes a device only once empty for 10 s in a row.
        self.held_until = 0.0
        self.too_soon = False  # the next plug-in comes within those 10 s


class Session:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.folder = ROOT / "build" / "linux" / "bench-session"
        self.ports = [Port(f"usb:1-{i}") for i in range(1, args.ports + 1)]
        self.by_path = {port.path: port for port in self.ports}
        self.timers = []  # (when, order, action, port)
        self.order = 0
        self.last_end = time.monotonic()
        self.plugs = 0
        self.early = 0

    # ---- the simulator's folder -------------------------------------------------------

    def prepare(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.copytree(USER_FOLDER, self.folder, symlinks=True)
        for name in ("calls.log", "holds.log", "scenario.txt"):
            (self.folder / "fastboot" / name).unlink(missing_ok=True)
        shutil.rmtree(self.folder / "fastboot" / "state", ignore_errors=True)
        (self.folder / "fastboot" / "state").mkdir()
        self.write_scenario()

    def write_scenario(self):
        # A device that is never listed keeps the scenario from falling back to the default one.
        text = "device usb:9-9\nabsent 1000000000\n"
        for port in self.ports:
            if port.unit:
                text += f"device {port.path}\n" + port.unit.directives()
        scenario = self.folder / "fastboot" / "scenario.txt"
        following = self.folder / "fastboot" / "scenario.next"
        following.write_text(text)
        os.replace(following, scenario)

    def fresh_state(self, port):
        # Taken under the simulator's own lock for the device, so no call is half way through.
        name = port.path.replace(":", "_")
        state = self.folder / "fastboot" / "state"
        with open(state / (name + ".lock"), "a+") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            shutil.rmtree(state / name, ignore_errors=True)

    # ---- the technician ---------------------------------------------------------------

    def at(self, delay, action, port):
        self.order += 1
        heapq.heappush(self.timers, (time.monotonic() + delay, self.order, action, port))

    def choose(self, port):
        if port.too_soon:
            return Unit("early")
        pick = self.rng.random()
        if pick < 0.50:
            return Unit("away")
        if pick < 0.62:
            return Unit("back")
        if pick < 0.77:
            return Unit("fail", self.rng.choice(list(STEPS)))
        if pick < 0.88:
            return Unit("never")
        return Unit("alone", self.rng.choice(["unauthorized", "offline", "no permissions"]))

    def plug(self, port):
        if port.unit or self.closing:
            return
        unit = self.choose(port)
        self.fresh_state(port)
        port.unit = unit
        port.units.append(unit)
        port.running = unit.runs() is not None
        port.too_soon = False
        self.plugs += 1
        self.early += unit.kind == "early"
        self.write_scenario()

    def unplug(self, port, gap):
        if not port.unit:
            return
        if port.unit.kind in ("back", "early"):
            port.held_until = time.monotonic() + 11
        port.unit = None
        self.write_scenario()
        self.schedule_plug(port, gap)

    def schedule_plug(self, port, gap):
        if not self.closing:
            self.at(gap, "plug", port)

    def on_line(self, line):
        match = re.match(r"(usb:\S+): (.*)$", line)
        if not match or match.group(1) not in self.by_path:
            return
        port = self.by_path[match.group(1)]
        said = match.group(2)
        unit = port.unit
        now = time.monotonic()
        if said == "Completed." and unit and unit.kind == "away":
            # Its system starts: it leaves with its final reboot.
            port.running = False
            self.last_end = now
            port.unit = None
            port.held_until = now + 11
            self.write_scenario()
            # About one plug-in in fifteen in all comes too soon after a completed device.
            port.too_soon = self.early * 15 < self.plugs and self.rng.random() < 0.5
            self.schedule_plug(port, self.rng.uniform(2, 6) if port.too_soon else
                               self.rng.uniform(11, 25))
        elif said == "Completed." and unit and unit.kind == "back":
            port.running = False
            self.last_end = now
        elif said.startswith("A device is in fastboot mode again within 10 seconds") and unit:
            # Seen on the bench's screen: unplugged, and the port left empty long enough.
            self.at(self.rng.uniform(1, 5), "unplug-long", port)
        elif said == "Error : Flashing failed." and unit:
            port.running = False
            self.last_end = now
            self.at(self.rng.uniform(1, 5), "unplug", port)
        elif said.startswith("The device did not come back") and unit:
            port.running = False
            self.last_end = now
            self.at(self.rng.uniform(0, 3), "unplug", port)
        elif (said.startswith("a Tavik QM listed as") or said.startswith(
                "A device is listed as \"no permissions\"")) and unit and unit.kind == "alone":
            self.at(self.rng.uniform(2, 10), "unplug", port)

    def fire(self, action, port):
        if action == "plug":
            self.plug(port)
        elif action == "unplug":
            self.unplug(port, self.rng.uniform(3, 20))
        elif action == "unplug-long":
            self.unplug(port, self.rng.uniform(11, 20))

    def keep_busy(self, wait):
        # The bench ends once --wait passes with nothing to do: some port is plugged well before.
        now = time.monotonic()
        if self.closing or any(port.running for port in self.ports):
            return
        if now - self.last_end < wait / 3:
            return
        for port in self.ports:
            if not port.unit and now >= port.held_until and not port.too_soon:
                self.timers = [t for t in self.timers if t[3] is not port or t[2] != "plug"]
                heapq.heapify(self.timers)
                self.plug(port)
                self.last_end = now
                return

    # ---- the session --------------------------------------------------------------------

    def run(self):
        self.prepare()
        self.closing = False
        for i, port in enumerate(self.ports):
            self.at(0.5 + 1.5 * i, "plug", port)
        wait = self.args.wait
        command = [str(self.folder / "tavik-recovery-cli"), "-C", str(self.folder), "--all",
                   "--wait", str(wait), "--log", str(self.folder / "logs")]
        begun = time.monotonic()
        bench = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 start_new_session=True)
        output = []
        pending = b""
        selector = selectors.DefaultSelector()
        selector.register(bench.stdout, selectors.EVENT_READ)
        ends = begun + self.args.minutes * 60
        ended = False
        own_peak = 0
        while not ended:
            now = time.monotonic()
            own_peak = max(own_peak, peak_memory(bench.pid))
            if not self.closing and now >= ends:
                # No more plug-ins; the devices there are taken away as the bench settles them.
                self.closing = True
                self.timers = [t for t in self.timers if t[2] != "plug"]
                heapq.heapify(self.timers)
            while self.timers and self.timers[0][0] <= now:
                _, _, action, port = heapq.heappop(self.timers)
                self.fire(action, port)
            self.keep_busy(wait)
            timeout = 0.2 if not self.timers else max(0, min(0.2, self.timers[0][0] - now))
            for _key, _ in selector.select(timeout):
                chunk = os.read(bench.stdout.fileno(), 65536)
                if not chunk:
                    ended = True
                    break
                pending += chunk
                *lines, pending = pending.split(b"\n")
                for raw in lines:
                    line = raw.decode("utf-8", "replace")
                    output.append(line)
                    self.on_line(line)
            if now - begun > self.args.minutes * 60 + 30 * 60:
                os.killpg(bench.pid, signal.SIGKILL)
                print("the bench did not end within half an hour of the session's end")
                return 1
        # The bench's own use, with the fastboot calls it started and collected.
        _, code, usage = os.wait4(bench.pid, 0)
        bench.returncode = os.waitstatus_to_exitcode(code)
        lasted = time.monotonic() - begun
        return self.check(output, bench.returncode, lasted, usage, own_peak)

    # ---- the check ----------------------------------------------------------------------

    def check(self, output, status, lasted, usage, own_peak):
        problems = []
        wait = self.args.wait
        text = "\n".join(output)
        start = text.rfind("\nSummary: ")
        if start < 0:
            print("\n".join(output[-40:]))
            print("no summary")
            return 1
        summary = text[start + 1:].split("\n")
        groups = {}
        group = None
        for line in summary[1:]:
            heading = re.match(r"(\S.*) \((\d+)\):$", line)
            if heading:
                group = heading.group(1)
                groups[group] = []
                if int(heading.group(2)) == 0:
                    problems.append(f"group {group} counts 0")
                continue
            entry = re.match(r"  (usb:\S+?)(?:: (.*))?$", line)
            if entry and group:
                groups[group].append((entry.group(1), entry.group(2) or ""))
        for name, entries in groups.items():
            counted = int(re.search(re.escape(name) + r" \((\d+)\):", text[start:]).group(1))
            if counted != len(entries):
                problems.append(f"{name} counts {counted} but names {len(entries)}")

        calls = (self.folder / "fastboot" / "calls.log").read_text().splitlines()
        expected_groups = {}
        for port in self.ports:
            prefix = f"fastboot/fastboot -s {port.path} "
            mine = [call[len(prefix):] for call in calls if call.startswith(prefix)]
            runs = []
            for call in mine:
                if call == RUN_START:
                    runs.append([])
                if not runs:
                    problems.append(f"{port.path}: a call before any run: {call}")
                    runs.append([])
                runs[-1].append(call)
            wanted = [unit.runs() for unit in port.units if unit.runs() is not None]
            if runs != wanted:
                problems.append(f"{port.path}: the call log holds {len(runs)} runs "
                                f"{[len(r) for r in runs]}, the devices plugged in call for "
                                f"{len(wanted)} {[len(r) for r in wanted]}")
            for unit in port.units:
                for name, ending in unit.entries(wait):
                    expected_groups.setdefault(name, []).append((port.path, ending))
        for name in sorted(set(groups) | set(expected_groups)):
            for port in self.ports:
                said = [e for p, e in groups.get(name, []) if p == port.path]
                meant = [e for p, e in expected_groups.get(name, []) if p == port.path]
                if said != meant:
                    problems.append(f"{port.path}, {name}: the summary says {said}, the devices "
                                    f"plugged in call for {meant}")
        failed = len(expected_groups.get("Failed", [])) + len(
            expected_groups.get("Did not come back", []))
        flashed = len(expected_groups.get("Not flashed", []))
        true_status = 1 if failed else 8 if flashed else 0
        if status != true_status:
            problems.append(f"exit status {status}, the session calls for {true_status}")

        listings = sum(1 for call in calls if call.endswith(" devices -l"))
        kinds = {}
        for port in self.ports:
            for unit in port.units:
                kinds[unit.kind] = kinds.get(unit.kind, 0) + 1
        print(f"session: {lasted / 60:.1f} min, {len(self.ports)} ports, --wait {wait}, "
              f"seed {self.args.seed}")
        print(f"plug-ins: {self.plugs} ({', '.join(f'{k} {v}' for k, v in sorted(kinds.items()))})"
              f"; too soon: {self.early} (1 in {self.plugs / max(1, self.early):.1f})")
        print("summary: " + summary[0][len("Summary: "):])
        print(f"entries: {sum(len(e) for e in groups.values())}, each checked against the "
              f"devices plugged in and {len(calls)} calls of the simulator")
        print(f"listings: {listings}, {listings / lasted:.2f} a second")
        print(f"bench and its fastboot children: {usage.ru_utime + usage.ru_stime:.1f} s of CPU "
              f"({100 * (usage.ru_utime + usage.ru_stime) / lasted:.1f} % of a core), "
              f"largest peak memory {usage.ru_maxrss / 1024:.1f} MB (a simulated fastboot's, "
              f"when larger than the bench's own)")
        print(f"the bench's own peak memory: {own_peak / 1024:.1f} MB")
        print(f"exit status: {status} (called for: {true_status})")
        for problem in problems:
            print("MISMATCH: " + problem)
        print("checked: " + ("every entry matches" if not problems else
                             f"{len(problems)} mismatches"))
        return 0 if not problems else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--ports", type=int, default=8)
    parser.add_argument("--wait", type=int, default=30)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    args = parser.parse_args()
    if not (USER_FOLDER / "tavik-recovery-cli").exists():
        print(f"no {USER_FOLDER}: build the linux preset first", file=sys.stderr)
        return 2
    return Session(args).run()


if __name__ == "__main__":
    sys.exit(main())
