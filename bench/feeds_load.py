#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Keep-alive clients that scrape /metrics without pause, and a watcher of the export file.

Usage: feeds_load.py PORT CLIENTS SECONDS EXPORT_FILE PID
Prints the latency of the answered scrapes (median, p99, max), how many answers were 200 and
503 and how many connections failed, the longest gap between two rewrites of the export
file, and the most descriptors the program held.
"""
import asyncio
import os
import sys
import time

REQUEST = b"GET /metrics HTTP/1.1\r\nHost: qm52\r\n\r\n"


async def read_answer(reader):
    head = await reader.readuntil(b"\r\n\r\n")
    status = int(head.split(b" ", 2)[1])
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":", 1)[1])
    await reader.readexactly(length)
    closes = b"connection: close" in head.lower()
    return status, closes


async def client(port, end, latencies, counts):
    while time.monotonic() < end:
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
        except OSError:
            counts["failed"] += 1
            await asyncio.sleep(0.1)
            continue
        try:
            while time.monotonic() < end:
                start = time.monotonic()
                writer.write(REQUEST)
                status, closes = await read_answer(reader)
                counts[status] = counts.get(status, 0) + 1
                if status == 200:
                    latencies.append(time.monotonic() - start)
                if closes:
                    await asyncio.sleep(0.1)  # turned away: try again a little later
                    break
        except (OSError, asyncio.IncompleteReadError, ValueError):
            counts["failed"] += 1
            await asyncio.sleep(0.1)
        finally:
            writer.close()


async def watch_export(path, end, gaps, pid, descriptors):
    last_change = None
    last_mtime = None
    while time.monotonic() < end:
        try:
            mtime = os.stat(path).st_mtime_ns
        except OSError:
            mtime = None
        now = time.monotonic()
        if mtime is not None and mtime != last_mtime:
            if last_change is not None:
                gaps.append(now - last_change)
            last_change, last_mtime = now, mtime
        try:
            descriptors[0] = max(descriptors[0], len(os.listdir(f"/proc/{pid}/fd")))
        except OSError:
            pass
        await asyncio.sleep(0.01)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


async def main():
    port, clients, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    export, pid = sys.argv[4], int(sys.argv[5])
    end = time.monotonic() + seconds
    latencies, counts, gaps, descriptors = [], {"failed": 0}, [], [0]
    await asyncio.gather(watch_export(export, end, gaps, pid, descriptors),
                         *(client(port, end, latencies, counts) for _ in range(clients)))
    print(f"{clients} keep-alive clients for {seconds:.0f} s: "
          f"{counts.get(200, 0)} answered, {counts.get(503, 0)} turned away (503), "
          f"{counts['failed']} connections failed")
    if latencies:
        print(f"scrape latency: median {percentile(latencies, 0.5) * 1000:.1f} ms, "
              f"p99 {percentile(latencies, 0.99) * 1000:.1f} ms, "
              f"max {max(latencies) * 1000:.1f} ms")
    if gaps:
        print(f"export rhythm: {len(gaps)} rewrites, longest gap {max(gaps):.2f} s")
    print(f"descriptors of the program: at most {descriptors[0]}")


asyncio.run(main())
