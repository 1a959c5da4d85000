#!/usr/bin/python3
"""A TCP proxy on loopback that delays every byte: each chunk read from one side is written
to the other DELAY_MS after it arrived, in order, both ways. A link of 10 ms each way is a
round trip of 20 ms. With --strip-pipelining the PIPELINING line of the server's answer to
CAPA is left out, for clients that then go one command at a time.

  delay_proxy.py LISTEN_PORT TARGET_PORT DELAY_MS [--strip-pipelining] [--ready FILE]

Listens on 127.0.0.1 only and connects to 127.0.0.1:TARGET_PORT for each connection;
--ready FILE is written once it listens. Runs until killed.
"""
import argparse
import asyncio
import time


async def pump(reader, writer, delay, strip=None):
    # Each chunk gets its due time when it arrives; the writer keeps their order.
    queue = asyncio.Queue()

    async def deliver():
        while True:
            due, data = await queue.get()
            if data is None:
                break
            wait = due - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()
        writer.close()

    sender = asyncio.ensure_future(deliver())
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            if strip is not None:
                data = strip(data)
            queue.put_nowait((time.monotonic() + delay, data))
    except ConnectionError:
        pass
    queue.put_nowait((0, None))
    try:
        await sender
    except ConnectionError:
        pass


class CapaFilter:
    """Drops "PIPELINING" from the server's CAPA answer. The client speaks one command at a
    time once it is dropped, so the answer after the client's CAPA is the CAPA answer."""

    def __init__(self):
        self.awaiting = False  # the client sent CAPA; its answer has not ended
        self.pending = b""     # a line of the answer not yet whole
        self.client = b""

    def from_client(self, data):
        self.client = (self.client + data)[-64:]
        if self.client.upper().endswith(b"CAPA\r\n"):
            self.awaiting = True
            self.client = b""
        return data

    def from_server(self, data):
        if not self.awaiting:
            return data
        data = self.pending + data
        out = []
        while True:
            lf = data.find(b"\n")
            if lf < 0:
                break
            line, data = data[: lf + 1], data[lf + 1 :]
            if line.rstrip(b"\r\n").strip().upper() == b"PIPELINING":
                continue
            out.append(line)
            if line.rstrip(b"\r\n") == b"." or line.startswith(b"-ERR"):
                self.awaiting = False
                out.append(data)
                data = b""
                break
        self.pending = data if self.awaiting else b""
        return b"".join(out)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("listen_port", type=int)
    parser.add_argument("target_port", type=int)
    parser.add_argument("delay_ms", type=float)
    parser.add_argument("--strip-pipelining", action="store_true")
    parser.add_argument("--ready")
    args = parser.parse_args()
    listen_port, target_port, delay = args.listen_port, args.target_port, args.delay_ms / 1000.0
    strip, ready = args.strip_pipelining, args.ready

    async def handle(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
        except OSError:
            client_writer.close()
            return
        capa = CapaFilter() if strip else None
        await asyncio.gather(
            pump(client_reader, server_writer, delay, capa.from_client if capa else None),
            pump(server_reader, client_writer, delay, capa.from_server if capa else None),
        )

    server = await asyncio.start_server(handle, "127.0.0.1", listen_port)
    if ready:
        open(ready, "w").write("ready\n")
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
