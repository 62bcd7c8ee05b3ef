"""The I/O path under hostile and fast clients, with the harness's small server stack: requests
dribbled a byte at a time, large answers taken as fast as the socket allows, answers sent
through small buffers, and a flood of clients whose closing connections must still count
against the connection limit."""

import hashlib
import os
import resource
import socket
import time
import unittest

from server_harness import ServerTestCase, read_to_end, wait_for

MIB = 1024 * 1024


def split_answer(answer):
    """(status line, headers as a dict with lower-case names, body) of a raw answer."""
    head, _, body = answer.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return lines[0], headers, body


class IoPathTest(ServerTestCase):
    def test_requests_dribbled_a_byte_at_a_time_leave_the_server_serving(self):
        server = self.running_server()
        server.put("probe", b"ok")
        # 16 KB of a request that never ends, below the 16384-byte buffer.
        unfinished = b"GET /probe HTTP/1.1\r\nX-Pad: " + b"a" * (16000 - 28)
        clients = [server.connect() for _ in range(3)]
        for client in clients:
            self.addCleanup(client.close)
            client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for i in range(len(unfinished)):
            for client in clients:
                client.sendall(unfinished[i:i + 1])
        status, _, body = server.request("GET", "/probe")
        self.assertEqual((status, body), (200, b"ok"))
        self.assertEqual(server.log().count("http request info:"), 1)

    def test_two_range_answer_of_a_large_file_read_as_fast_as_possible(self):
        # Small buffers make many pieces, each of which the socket takes at once.
        server = self.running_server(max_packet_len=2048, loglevel=5)
        block = os.urandom(MIB)
        size = 96 * MIB
        with open(os.path.join(server.root, "big.mp4"), "wb") as out:
            for _ in range(96):
                out.write(block)
        with socket.socket() as client:
            client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 * MIB)
            client.settimeout(30)
            client.connect(("127.0.0.1", server.port))
            client.sendall(b"GET /big.mp4 HTTP/1.1\r\nRange: bytes=0-0,2-\r\n\r\n")
            status, headers, body = split_answer(read_to_end(client))
        self.assertEqual(status, "HTTP/1.1 206 Partial content")
        self.assertEqual(int(headers["content-length"]), len(body))

        def part(first, last):
            return (b"\r\n--kvw_1234567890\r\nContent-Type: video/mp4\r\n"
                    b"Content-Range: bytes %d-%d/%d\r\n\r\n" % (first, last, size))

        expected = hashlib.sha256(part(0, 0) + block[:1] + part(2, size - 1) + block[2:])
        for _ in range(95):
            expected.update(block)
        expected.update(b"\r\n--kvw_1234567890--\r\n")
        self.assertEqual(hashlib.sha256(body).hexdigest(), expected.hexdigest())

    def test_log_of_several_mib_through_the_smallest_buffers(self):
        server = self.server(max_packet_len=512, max_log_size=64 * MIB, loglevel=5)
        line = b"old line of the log, kept to be served again\n"
        old = line * (6 * MIB // len(line) + 1)
        with open(server.log_path, "wb") as log:
            log.write(old)
        server.start("-debug", "CONFIG")
        server.wait_listening()
        answer = server.exchange(b"GET /__command__?log HTTP/1.1\r\n\r\n", timeout=30)
        status, headers, body = split_answer(answer)
        self.assertEqual(status, "HTTP/1.1 200 OK")
        self.assertEqual(int(headers["content-length"]), len(body))
        self.assertTrue(body.startswith(old))


class ClosingSessionsTest(ServerTestCase):
    MAX_CONNECTIONS = 20
    FLOOD = 3000
    PROBE_EVERY = 500

    def setUp(self):
        super().setUp()
        # The flood's sockets stay open on this side: raise this process's descriptor limit.
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        wanted = self.FLOOD + 256
        if soft < wanted:
            if hard != resource.RLIM_INFINITY and hard < wanted:
                self.skipTest("the descriptor limit is below %d" % wanted)
            resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))
            self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, (soft, hard))

    def probe_served(self, server):
        """A well-behaved client is served, once the connections that hold the slots end."""
        def served():
            try:
                return server.request("GET", "/probe") == (200, [
                    ("Connection", "close"), ("Content-Type", "*/*"),
                    ("Content-Length", "2")], b"ok")
            except OSError:
                return False
        wait_for(served, 15.0, "a well-behaved client to be served")

    def test_flood_of_unread_requests_holds_no_more_descriptors_than_the_limit(self):
        server = self.running_server(max_connections=self.MAX_CONNECTIONS, loglevel=5)
        server.put("probe", b"ok")
        (pid,) = server.server_pids()

        def descriptors():
            return len(os.listdir("/proc/%d/fd" % pid))

        idle = descriptors()
        request = b"GET /probe HTTP/1.1\r\n\r\n" + b"x" * 65536
        flood = []
        self.addCleanup(lambda: [client.close() for client in flood])
        most = idle
        for i in range(1, self.FLOOD + 1):
            client = socket.create_connection(("127.0.0.1", server.port), timeout=5)
            client.setblocking(False)
            try:
                client.send(request)
            except OSError:
                pass  # refused at once: the server has closed it
            flood.append(client)
            if i % 50 == 0:
                most = max(most, descriptors())
            if i % self.PROBE_EVERY == 0:
                self.probe_served(server)
        # Each admitted session holds its socket, draining ones included; a served file is
        # open only while its answer is written.
        self.assertLessEqual(most, idle + self.MAX_CONNECTIONS + 4)
        self.assertIn("check_accept failed", server.log())


if __name__ == "__main__":
    unittest.main()
