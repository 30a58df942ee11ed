"""A TCP proxy on loopback that puts a user far from the server: every byte waits half a round
trip each way, and the server's bytes can share one link of a given bandwidth. The benchmark's
way of measuring a distant server where the kernel has no netem.

A connection's own handshake completes locally at once (a proxy in user space cannot hold it),
so the first bytes a client sends on a new connection wait one more round trip: the first byte
of a response then arrives two round trips after the connect began, as over a real link.

Usage: delay_proxy.py --listen PORT --upstream PORT --rtt-ms MS [--mbit RATE]
Prints "ready" once it listens; runs until killed.
"""
import argparse
import asyncio
import sys

PIECE = 65536


class Link:
    """One link in the server-to-client direction shared by every connection: each piece leaves
    when the pieces before it have, at the link's rate (none: no limit)."""

    def __init__(self, bytes_per_second):
        self.rate = bytes_per_second
        self.free_at = 0.0

    def leaves(self, size, now):
        if not self.rate:
            return now
        self.free_at = max(self.free_at, now) + size / self.rate
        return self.free_at


async def carry(reader, writer, delay, first_extra, link):
    """Copies reader to writer, each piece delivered delay (plus first_extra for the first)
    after it arrived, in order; then closes writer."""
    loop = asyncio.get_running_loop()
    pieces = asyncio.Queue()

    async def deliver():
        try:
            while True:
                due, data = await pieces.get()
                wait = due - loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
                if not data:
                    break
                writer.write(data)
                await writer.drain()
        except (ConnectionError, OSError):
            pass
        finally:
            writer.close()

    delivery = asyncio.create_task(deliver())
    extra = first_extra
    try:
        while True:
            data = await reader.read(PIECE)
            now = loop.time()
            sent = link.leaves(len(data), now) if link else now
            pieces.put_nowait((sent + delay + extra, data))
            extra = 0.0
            if not data:
                break
    except (ConnectionError, OSError):
        pieces.put_nowait((loop.time(), b""))
    await delivery


async def serve(args):
    half = args.rtt_ms / 2000.0
    link = Link(args.mbit * 1e6 / 8 if args.mbit else 0)

    async def connection(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1",
                                                                         args.upstream)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(
            carry(client_reader, server_writer, half, 2 * half, None),
            carry(server_reader, client_writer, half, 0.0, link))

    server = await asyncio.start_server(connection, "127.0.0.1", args.listen, backlog=256)
    print("ready", flush=True)
    async with server:
        await server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--listen", type=int, required=True)
    parser.add_argument("--upstream", type=int, required=True)
    parser.add_argument("--rtt-ms", type=float, required=True)
    parser.add_argument("--mbit", type=float, default=0.0)
    try:
        asyncio.run(serve(parser.parse_args()))
    except KeyboardInterrupt:
        sys.exit(0)


if __name__ == "__main__":
    main()
