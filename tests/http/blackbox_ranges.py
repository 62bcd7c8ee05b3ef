"""Range requests: single ranges (206 with Content-Range), several ranges (multipart body byte
for byte), ranges that overlap (the whole file), unsatisfiable ranges (416) and malformed
values (400)."""

import os
import subprocess
import unittest

from server_harness import ServerTestCase

SIZE = 5000
BUFFER = 512  # parts and the whole file span several buffers
BOUNDARY = b"kvw_1234567890"
PAGE_400 = (b"<html><head><title>Bad Request</title></head><body><h1>400 Bad Request</h1>"
            b"</body></html>")
PAGE_416 = (b"<html><head><title>Requested Range Not Satisfiable</title></head><body><h1>416 "
            b"Requested Range Not Satisfiable</h1></body></html>")


def head(status_line, content_type, length, extra=b""):
    return (status_line + b"Connection: close\r\nContent-Type: " + content_type +
            b"\r\nContent-Length: %d\r\n" % length + extra + b"\r\n")


def single_range_answer(data, first, last):
    return head(b"HTTP/1.1 206 Partial content\r\n", b"video/mp4", last - first + 1,
                b"Content-Range:  bytes %d-%d/%d\r\n" % (first, last, len(data))) + \
        data[first:last + 1]


def multipart_body(data, ranges):
    body = b""
    for first, last in ranges:
        body += (b"\r\n--" + BOUNDARY + b"\r\nContent-Type: video/mp4\r\n"
                 b"Content-Range: bytes %d-%d/%d\r\n\r\n" % (first, last, len(data)) +
                 data[first:last + 1])
    return body + b"\r\n--" + BOUNDARY + b"--\r\n"


def multipart_answer(data, ranges):
    body = multipart_body(data, ranges)
    return head(b"HTTP/1.1 206 Partial content\r\n",
                b"multipart/byteranges;boundary=" + BOUNDARY, len(body)) + body


def whole_answer(data):
    return head(b"HTTP/1.1 200 OK\r\n", b"video/mp4", len(data)) + data


def answer_416(size):
    return head(b"HTTP/1.1 416 Requested Range Not Satisfiable\r\n", b"text/html",
                len(PAGE_416), b"Content-Range:  bytes */%d\r\n" % size) + PAGE_416


ANSWER_400 = head(b"HTTP/1.1 400 Bad Request\r\n", b"text/html", len(PAGE_400)) + PAGE_400


class RangesTest(ServerTestCase):
    def setUp(self):
        super().setUp()
        self.srv = self.running_server(max_packet_len=BUFFER)
        self.data = os.urandom(SIZE)
        self.srv.put("r.mp4", self.data)
        self.srv.put("empty.mp4", b"")

    def get(self, range_value, name=b"r.mp4", method=b"GET", header=b"Range"):
        return self.srv.exchange(b"%s /%s HTTP/1.1\r\n%s: %s\r\n\r\n"
                                 % (method, name, header, range_value))

    def test_single_ranges_are_narrowed_to_the_file(self):
        last = SIZE - 1
        cases = [
            (b"bytes=0-99", 0, 99),
            (b"bytes=4990-90000", 4990, last),
            (b"bytes=500-", 500, last),
            (b"bytes=7", 7, last),
            (b"bytes=-100", SIZE - 100, last),
            (b"bytes=-20000", 0, last),
            (b"bytes=0-0", 0, 0),
            (b"bytes=%d-%d" % (last, last), last, last),
            (b"bytes=1-4294967296", 1, last),
            (b"BYTES = 0-1", 0, 1),
            (b"bytes=0-1x", 0, 1),
            (b"bytes=" + b" " * 117 + b"0-9", 0, 9),  # 126 bytes, the longest value
        ]
        for value, first, last_byte in cases:
            with self.subTest(value=value[:30]):
                self.assertEqual(self.get(value), single_range_answer(self.data, first, last_byte))
        expected = single_range_answer(self.data, 10, 19)
        self.assertEqual(self.get(b"bytes=10-19", header=b"RANGE"), expected)
        self.assertEqual(self.get(b"bytes=10-19", method=b"HEAD"),
                         expected[:expected.index(b"\r\n\r\n") + 4])
        self.assertEqual(self.srv.exchange(b"GET /r.mp4 HTTP/1.1\r\nrange: bytes=10-19\r\n"
                                           b"Range: bytes=0-1\r\n\r\n"), expected)

    def test_several_disjoint_ranges_are_sent_as_multipart_in_request_order(self):
        cases = [
            [(0, 9), (20, 29)],
            [(20, 29), (0, 9)],
            [(4990, SIZE - 1), (100, 2100), (0, 0)],
        ]
        for ranges in cases:
            value = b"bytes=" + b",".join(b"%d-%d" % r for r in ranges)
            with self.subTest(value=value):
                self.assertEqual(self.get(value), multipart_answer(self.data, ranges))
        self.assertEqual(self.get(b"bytes=-10,0-9"),
                         multipart_answer(self.data, [(SIZE - 10, SIZE - 1), (0, 9)]))

    def test_overlapping_ranges_get_the_whole_file(self):
        for value in (b"bytes=0-99,50-149", b"bytes=0-9,0-9", b"bytes=0-,-1"):
            with self.subTest(value=value):
                self.assertEqual(self.get(value), whole_answer(self.data))

    def test_unsatisfiable_ranges_get_416_naming_the_size(self):
        for value in (b"bytes=%d-" % SIZE, b"bytes=%d-%d" % (SIZE, SIZE), b"bytes=-0",
                      b"bytes=5-3", b"bytes=0-9,%d-%d" % (SIZE * 2, SIZE * 3),
                      b"bytes=4294967296-", b"bytes=99999999999999999999-"):
            with self.subTest(value=value):
                self.assertEqual(self.get(value), answer_416(SIZE))
        self.assertEqual(self.get(b"bytes=0-", name=b"empty.mp4"), answer_416(0))
        log = self.srv.log()
        self.assertIn("range not satisfiable: Content-Range:  bytes */%d\n" % SIZE, log)

    def test_malformed_range_values_get_400(self):
        for value in (b"bytes=", b"bytes=0-1,,5-6", b"bytes=-", b"bytes=abc", b"items=0-1",
                      b"bytes=+5-9", b"bytes=" + b" " * 118 + b"0-9"):
            with self.subTest(value=value):
                self.assertEqual(self.get(value), ANSWER_400)
        self.assertIn("range header invalid", self.srv.log())

    def test_curl_receives_ranges(self):
        def curl(*args):
            url = "http://127.0.0.1:%d/r.mp4" % self.srv.port
            return subprocess.run(["curl", "-s", "-f", *args, url], capture_output=True,
                                  timeout=30, check=True).stdout
        self.assertEqual(curl("-r", "100-4099"), self.data[100:4100])
        self.assertEqual(curl("-r", "0-9,20-29"), multipart_body(self.data, [(0, 9), (20, 29)]))


if __name__ == "__main__":
    unittest.main()
