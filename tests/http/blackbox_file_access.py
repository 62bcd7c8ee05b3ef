"""Every file the server opens under the root or the log directory is a regular file reached
without a link at its last component and opened without blocking: a FIFO or a link as a
recording, httpd.log as a link, a descriptor shortage while the log is due for a trim, and a
recording of many tiny boxes."""

import os
import resource
import socket
import struct
import time
import unittest

from server_harness import ServerTestCase, closed_by_peer, read_to_end, wait_for

PLACEHOLDER = b"\xff\xd8placeholder"
JPEG = b"\xff\xd8" + bytes(range(256)) * 4
DEADLINE = 30.0


def box(kind, payload):
    return struct.pack(">I4s", 8 + len(payload), kind) + payload


def recording(jpeg=JPEG, before=b""):
    """A recording whose moov/udta/CUST box holds jpeg, behind the bytes before."""
    cust = box(b"CUST", b"\0\0" + struct.pack("<H", len(jpeg)) + b"\0" * 28 + jpeg)
    return before + box(b"ftyp", b"isom") + box(b"moov", box(b"udta", cust))


def status_of(answer):
    return int(answer.split(b" ", 2)[1]) if answer else None


def body_of(answer):
    return answer.split(b"\r\n\r\n", 1)[1]


def request(method, target):
    return b"%s %s HTTP/1.1\r\n\r\n" % (method, target.encode())


class RecordingsTest(ServerTestCase):
    def setUp(self):
        super().setUp()
        self.srv = self.running_server()
        self.srv.put("probe.txt", b"probe")
        self.srv.put("tmp/thumb/corrupted_file.jpg", PLACEHOLDER)
        self.outside = os.path.join(self.srv.dir, "outside")
        os.mkdir(self.outside)

    def test_a_fifo_recording_blocks_neither_other_clients_nor_the_deadline(self):
        os.makedirs(os.path.join(self.srv.root, "DCIM"))
        os.mkfifo(os.path.join(self.srv.root, "DCIM/0505AA.MP4"))
        idle = self.srv.connect(timeout=DEADLINE + 15)
        self.addCleanup(idle.close)
        idle.sendall(b"GET /probe.txt HTTP/1.1\r\n")

        thumbnails = []
        for target in ("/DCIM/0505AA.MP4?fmt=thumb", "/DCIM/0505AT.JPG"):
            client = self.srv.connect(timeout=5)
            self.addCleanup(client.close)
            client.sendall(request(b"GET", target))
            thumbnails.append(client)
        self.assertEqual(body_of(self.srv.exchange(request(b"GET", "/probe.txt"), timeout=5)),
                         b"probe")
        # A FIFO is answered as a missing recording.
        self.assertEqual([status_of(read_to_end(client)) for client in thumbnails], [404, 404])
        self.assertTrue(closed_by_peer(idle, timeout=DEADLINE + 15))
        self.assertIn("too long time to recv a full request data", self.srv.log())

    def test_a_recording_that_is_a_link_is_answered_as_a_missing_one(self):
        secret = os.path.join(self.outside, "0606AA.MP4")
        with open(secret, "wb") as f:
            f.write(recording())
        os.makedirs(os.path.join(self.srv.root, "DCIM"))
        os.symlink(secret, os.path.join(self.srv.root, "DCIM/0606AA.MP4"))
        for method, target in ((b"GET", "/DCIM/%sAA.MP4"), (b"GET", "/DCIM/%sAA.MP4?fmt=thumb"),
                               (b"HEAD", "/DCIM/%sAA.MP4?fmt=thumb"), (b"GET", "/DCIM/%sAT.JPG")):
            with self.subTest(method=method, target=target):
                answer = self.srv.exchange(request(method, target % "0606"))
                self.assertEqual(status_of(answer), 404)
                self.assertEqual(answer, self.srv.exchange(request(method, target % "0707")))
        self.assertFalse(os.path.exists(os.path.join(self.srv.root, "tmp/thumb/01.jpg")))

    def test_a_recording_in_a_linked_directory_gives_its_thumbnail(self):
        with open(os.path.join(self.outside, "0808AA.MP4"), "wb") as f:
            f.write(recording())
        os.symlink(self.outside, os.path.join(self.srv.root, "DCIM"))
        for target in ("/DCIM/0808AA.MP4?fmt=thumb", "/DCIM/0808AT.JPG"):
            with self.subTest(target=target):
                self.assertEqual(self.srv.request("GET", target)[::2], (200, JPEG))

    def test_a_recording_of_many_tiny_boxes_gets_the_placeholder(self):
        # 4 MiB of 8-byte boxes before a thumbnail that a walk without a bound would find.
        self.srv.put("DCIM/0909AA.MP4", recording(before=box(b"free", b"") * (1 << 19)))
        for target in ("/DCIM/0909AA.MP4?fmt=thumb", "/DCIM/0909AT.JPG"):
            with self.subTest(target=target):
                self.assertEqual(self.srv.request("GET", target)[::2], (200, PLACEHOLDER))
        self.assertEqual(body_of(self.srv.exchange(request(b"GET", "/probe.txt"), timeout=5)),
                         b"probe")
        self.assertFalse(os.path.exists(os.path.join(self.srv.root, "tmp/thumb/01.jpg")))


class LogFileTest(ServerTestCase):
    def test_a_log_file_that_is_a_link_is_never_written_or_served(self):
        small = b"a line of another file\n"
        large = b"old record\n" * 300 + b"_+_+_+_+_+_+_httpd start_+_+_+_+_+_+_\nnewer\n" * 50
        for name, target_bytes in (("small", small), ("over the bound", large)):
            with self.subTest(target=name):
                srv = self.server(max_log_size=2048)
                target = os.path.join(srv.dir, "target")
                with open(target, "wb") as f:
                    f.write(target_bytes)
                os.symlink(target, srv.log_path)
                srv.start("-debug", "CONFIG")
                srv.wait_listening()
                srv.put("probe.txt", b"probe")
                self.assertEqual(srv.request("GET", "/probe.txt")[::2], (200, b"probe"))
                status, _, body = srv.request("GET", "/__command__?log")
                self.assertEqual(status, 404)
                self.assertNotIn(b"line", body)
                self.assertIn("httpd.log is a link, running without the log file: "
                              + srv.log_path, srv.stderr())
                self.assertTrue(os.path.islink(srv.log_path))
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), target_bytes)
                srv.close()

    def test_requests_after_a_descriptor_shortage_are_logged(self):
        max_log_size = 4096
        srv = self.server(max_connections=500, max_log_size=max_log_size)
        srv.put("probe.txt", b"probe")
        srv.start("-debug", "CONFIG")
        srv.wait_listening()
        pids = srv.server_pids()
        for pid in pids:
            resource.prlimit(pid, resource.RLIMIT_NOFILE, (64, 64))

        def descriptors():
            return max(len(os.listdir("/proc/%d/fd" % pid)) for pid in pids)

        # Far more connections than descriptors: the rest wait in the listen queue, and each
        # closed session lets the next one in, so the shortage lasts while they wait.
        held = []
        for _ in range(110):
            client = socket.create_connection(("127.0.0.1", srv.port), timeout=10)
            self.addCleanup(client.close)
            held.append(client)
        wait_for(lambda: descriptors() >= 64, 30, "the descriptors to run out")
        # Requests on accepted connections log while no descriptor is free, past the bound.
        for client in held[:30]:
            client.sendall(request(b"GET", "/probe.txt"))
        wait_for(lambda: os.path.getsize(srv.log_path) > max_log_size, 30,
                 "the log to pass its bound during the shortage")
        for client in held:
            client.close()
        wait_for(lambda: descriptors() < 32, 30, "the descriptors to come back")

        self.assertEqual(srv.request("GET", "/probe.txt?after-the-shortage")[::2],
                         (200, b"probe"))
        log = srv.wait_log("url: /probe.txt?after-the-shortage", timeout=30)
        self.assertLess(len(log), max_log_size)


if __name__ == "__main__":
    unittest.main()
