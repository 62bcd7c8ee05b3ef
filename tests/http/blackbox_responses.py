"""Answers to GET, HEAD and POST: whole files with their content types, the HTML error pages
byte for byte, HEAD without a body, and the log command path."""

import os
import unittest

from server_harness import ServerTestCase

PAGE_404 = b"<html><head><title>Not Found</title></head><body><h1>404 Not Found</h1></body></html>"
PAGE_501 = (b"<html><head><title>Not Implemented</title></head><body><h1>501 Not Implemented"
            b"</h1></body></html>")


def page_answer(status_line, page):
    return (status_line + b"Connection: close\r\nContent-Type: text/html\r\n"
            b"Content-Length: %d\r\n\r\n" % len(page) + page)


ANSWER_404 = page_answer(b"HTTP/1.1 404 Not Found\r\n", PAGE_404)
ANSWER_501 = page_answer(b"HTTP/1.1 501 Not Implemented\r\n", PAGE_501)


def file_answer(content_type, body):
    return (b"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: " + content_type +
            b"\r\nContent-Length: %d\r\n\r\n" % len(body) + body)


def header_block(answer):
    return answer[:answer.index(b"\r\n\r\n") + 4]


class ResponsesTest(ServerTestCase):
    def setUp(self):
        super().setUp()
        self.srv = self.running_server(max_packet_len=4096)
        self.big = os.urandom(3 * 4096 + 123)  # several buffers, the last one partly filled
        self.files = {
            "rec/20240101AA.MP4": (b"video/mp4", self.big),
            "p.Jpg": (b"image/*", b"\xff\xd8jpeg"),
            "note.log": (b"text/plain", b"<script>x</script>\n"),
            "other.mp3": (b"*/*", b"ID3"),
            "a.jpeg": (b"*/*", b"jpeg"),
            "ab": (b"*/*", b"x"),
            "empty.mp4": (b"video/mp4", b""),
            "..%2f": (b"*/*", b"no decoding"),
        }
        for name, (_, body) in self.files.items():
            self.srv.put(name, body)

    def test_get_sends_the_whole_file_with_its_type_and_head_only_the_headers(self):
        for name, (content_type, body) in self.files.items():
            with self.subTest(name=name):
                expected = file_answer(content_type, body)
                self.assertEqual(self.srv.exchange(b"GET /%s HTTP/1.1\r\n\r\n" % name.encode()),
                                 expected)
                self.assertEqual(self.srv.exchange(b"HEAD /%s HTTP/1.0\r\n\r\n" % name.encode()),
                                 header_block(expected))

    def test_refusals_after_dispatch_get_their_page_and_head_the_page_headers(self):
        os.mkdir(os.path.join(self.srv.root, "dir"))
        cases = [
            (b"/missing.mp4", ANSWER_404),
            (b"/dir", ANSWER_501),
            (b"/dir/", ANSWER_501),
            (b"/", ANSWER_501),
            (b"/__command__", ANSWER_501),
            (b"/__command__?LOG", ANSWER_501),
            (b"/__command__?log=1", ANSWER_501),
        ]
        for target, answer in cases:
            with self.subTest(target=target):
                self.assertEqual(self.srv.exchange(b"GET %s HTTP/1.1\r\n\r\n" % target), answer)
        self.assertEqual(self.srv.exchange(b"HEAD /missing.mp4 HTTP/1.1\r\n\r\n"),
                         header_block(ANSWER_404))
        self.assertEqual(self.srv.exchange(b"HEAD /dir HTTP/1.1\r\n\r\n"),
                         header_block(ANSWER_501))
        log = self.srv.log()
        self.assertIn("[session.cpp:handle_get_request:", log)
        self.assertIn("can not find: %s/missing.mp4, errorNo such file or directory"
                      % self.srv.root, log)
        self.assertIn("do not support dir list", log)
        self.assertIn("not support the request command/__command__?LOG", log)
        self.assertIn("[session.cpp:handle_head_request:", log)

    def test_files_of_2_gib_or_more_are_not_found(self):
        for size in (2 ** 31, 2 ** 32 + 5):
            with self.subTest(size=size):
                with open(os.path.join(self.srv.root, "huge.mp4"), "wb") as sparse:
                    sparse.truncate(size)
                self.assertEqual(self.srv.exchange(b"GET /huge.mp4 HTTP/1.1\r\n\r\n"),
                                 ANSWER_404)
        self.assertIn("huge.mp4, errorValue too large for defined data type", self.srv.log())

    def test_post_gets_the_501_page_whatever_its_body(self):
        self.assertEqual(self.srv.exchange(b"POST /p.Jpg HTTP/1.1\r\nContent-Length: 5\r\n\r\n"
                                           b"hello"), ANSWER_501)
        status, _, body = self.srv.request("POST", "/missing", body=b"x" * 100)
        self.assertEqual((status, body), (501, PAGE_501))

    def test_log_command_serves_the_current_log_as_plain_text(self):
        status, headers, body = self.srv.request("GET", "/__command__?log")
        self.assertEqual(status, 200)
        self.assertEqual(dict(headers)["Content-Type"], "text/plain")
        self.assertIn(b"_+_+_+_+_+_+_httpd start_+_+_+_+_+_+_", body)
        self.assertTrue(self.srv.log().encode().startswith(body))
        # HEAD gives the command path no meaning: it names a file under the root.
        self.assertEqual(self.srv.exchange(b"HEAD /__command__?log HTTP/1.1\r\n\r\n"),
                         header_block(ANSWER_404))

    def test_absolute_form_target_serves_its_path(self):
        self.assertEqual(self.srv.exchange(b"GET http://camera.local/p.Jpg?x=1 HTTP/1.1\r\n\r\n"),
                         file_answer(b"image/*", b"\xff\xd8jpeg"))

    def test_request_log_lines_name_url_and_headers(self):
        answer = self.srv.exchange(b"GET /ab?q HTTP/1.1\r\nHost: cam\r\nX-Empty:\r\n\r\n")
        log = self.srv.wait_log("response finished", count=1)
        for line in ("http request info:", "url: /ab?q", "header: Host:cam", "header: X-Empty:",
                     "send %d bytes" % len(answer)):
            self.assertIn("\t" + line + "\n", log)


class LinksAndUnreadInputTest(ServerTestCase):
    def test_a_file_link_is_not_found_and_a_linked_directory_is_served(self):
        srv = self.running_server()
        outside = os.path.join(srv.dir, "outside")
        os.mkdir(outside)
        with open(os.path.join(outside, "secret.txt"), "wb") as f:
            f.write(b"not to be served")
        os.symlink(os.path.join(outside, "secret.txt"), os.path.join(srv.root, "x"))
        storage = os.path.join(srv.dir, "storage")
        os.mkdir(storage)
        with open(os.path.join(storage, "0101AA.MP4"), "wb") as f:
            f.write(b"recording")
        os.symlink(storage, os.path.join(srv.root, "DCIM"))
        for method in (b"GET", b"HEAD"):
            with self.subTest(method=method):
                answer = srv.exchange(method + b" /x HTTP/1.1\r\n\r\n")
                self.assertEqual(answer, ANSWER_404 if method == b"GET" else
                                 header_block(ANSWER_404))
        self.assertEqual(srv.exchange(b"GET /DCIM/0101AA.MP4 HTTP/1.1\r\n\r\n"),
                         file_answer(b"video/mp4", b"recording"))

    def test_unread_bytes_behind_the_request_never_cut_the_answer(self):
        srv = self.running_server()
        body = os.urandom(300000)
        srv.put("big.mp4", body)
        expected = file_answer(b"video/mp4", body)
        for extra in (20000, 100000):
            for attempt in range(10):
                with self.subTest(extra=extra, attempt=attempt):
                    self.assertEqual(srv.exchange(b"GET /big.mp4 HTTP/1.1\r\n\r\n" +
                                                  b"z" * extra), expected)

    def test_the_log_fetched_while_it_trims_is_always_whole(self):
        srv = self.running_server(max_packet_len=1024, max_log_size=30000, loglevel=3)
        trims = 0
        for _ in range(60):
            before = os.stat(srv.log_path).st_ino
            status, headers, body = srv.request("GET", "/__command__?log")
            self.assertEqual(status, 200)
            self.assertEqual(len(body), int(dict(headers)["Content-Length"]))
            trims += os.stat(srv.log_path).st_ino != before
        self.assertGreater(trims, 0)


class LogCommandWithoutLogFileTest(ServerTestCase):
    def test_log_command_without_log_directory_gets_the_501_page(self):
        srv = self.running_server(logpath="")
        self.assertEqual(srv.exchange(b"GET /__command__?log HTTP/1.1\r\n\r\n"), ANSWER_501)


if __name__ == "__main__":
    unittest.main()
