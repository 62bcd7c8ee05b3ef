"""Reading and parsing the request: one request per connection that must fit one buffer;
everything refused before dispatch closes the connection without an answer."""

import socket
import time
import unittest

from server_harness import ServerTestCase, read_to_end

BUFFER = 2048
OK_ANSWER = (b"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: */*\r\n"
             b"Content-Length: 2\r\n\r\nok")


def headers(count):
    return b"".join(b"X-H%d: v\r\n" % i for i in range(count))


class RequestReadingTest(ServerTestCase):
    def setUp(self):
        super().setUp()
        self.srv = self.running_server(max_packet_len=BUFFER)
        self.srv.put("f", b"ok")

    def assert_refused(self, request, message, half_close=False):
        self.assertEqual(self.srv.exchange(request, half_close=half_close), b"")
        log = self.srv.wait_log("\t" + message + "\n")
        self.assertIn("parse request failed", log)

    def test_refused_requests_are_closed_unanswered_with_their_reason(self):
        cases = [
            (b"PUT /f HTTP/1.1\r\n\r\n", "not support method: 4"),
            (b"DELETE /f HTTP/1.1\r\n\r\n", "not support method: 0"),
            (b"OPTIONS /f HTTP/1.1\r\n\r\n", "not support method: 6"),
            (b"GET /f HTTP/1.2\r\n\r\n", "invalid http version: 1.2"),
            (b"GET /f HTTP/2.0\r\n\r\n", "invalid http version: 2.0"),
            (b"GET /x/../f HTTP/1.1\r\n\r\n", "http path can not have ../"),
            (b"GET /.. HTTP/1.1\r\n\r\n", "http path can not have ../"),
            (b"GET /x/.. HTTP/1.1\r\n\r\n", "http path can not have ../"),
            (b"GET /..?a=/ HTTP/1.1\r\n\r\n", "http path can not have ../"),
            (b"GET http://cam HTTP/1.1\r\n\r\n", "http path must begin with /"),
            (b"GET /f HTTP/1.1\r\n" + headers(101) + b"\r\n", "too many headers"),
            (b"GET /f HTTP/1.1\r\nA: b\r\n  folded\r\n\r\n", "folded header line"),
            (b"GET /f HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: x\r\n\r\n",
             "not support http upgrade"),
            (b"GET /f HTTP/1.1\r\nX: " + b"y" * BUFFER + b"\r\n\r\n", "request too large"),
            (b"GET /f\x01 HTTP/1.1\r\n\r\n", "invalid http request: 17"),
            (b"GET * HTTP/1.1\r\n\r\n", "http path must begin with /"),
        ]
        for request, message in cases:
            with self.subTest(request=request[:40]):
                self.assert_refused(request, message)
        log = self.srv.log()
        self.assertIn("\tinvalid http request: 3\n", log)
        self.assertRegex(log, r"\[session\.cpp:operator\(\):\d+\]\ttoo many headers\n")

    def test_unparseable_target_is_logged_by_its_record_and_closes_the_session_first(self):
        self.assertEqual(self.srv.exchange(b"GET http://h:99999/ HTTP/1.1\r\n\r\n"), b"")
        self.assertRegex(self.srv.wait_log("parse request failed\n"),
                         r"\]\turl invalid: 0x[0-9a-f]+\n\n[^\n]*\n\[session\.cpp:on_error:\d+\]\t"
                         r"close connection\n\n[^\n]*\n\[session\.cpp:handle_request:\d+\]\t"
                         r"parse request failed\n")

    def test_request_filling_the_buffer_exactly_without_ending_is_too_large(self):
        start = b"GET /f HTTP/1.1\r\nX: "
        self.assert_refused(start + b"y" * (BUFFER - len(start)), "request too large")

    def test_up_to_100_headers_and_versions_1_0_and_1_1_are_answered(self):
        for request in (b"GET /f HTTP/1.1\r\n" + headers(100) + b"\r\n",
                        b"GET /f HTTP/1.0\r\n\r\n"):
            with self.subTest(request=request[:20]):
                self.assertEqual(self.srv.exchange(request), OK_ANSWER)

    def test_a_pipelined_second_request_is_ignored(self):
        answer = self.srv.exchange(b"GET /f HTTP/1.1\r\n\r\nGET /f HTTP/1.1\r\n\r\n")
        self.assertEqual(answer, OK_ANSWER)

    def test_end_of_sending_after_a_whole_request_is_answered_and_before_it_is_not(self):
        self.assertEqual(self.srv.exchange(b"GET /f HTTP/1.1\r\n\r\n", half_close=True),
                         OK_ANSWER)
        self.assert_refused(b"GET /f HTTP/1.1\r\n", "request not complete", half_close=True)
        self.assert_refused(b"POST /f HTTP/1.1\r\nContent-Length: 5\r\n\r\nabc",
                            "request not complete", half_close=True)
        self.assert_refused(b"", "parse request failed: request->length_ is 0", half_close=True)

    def test_request_sent_in_pieces_is_answered_when_complete(self):
        with self.srv.connect() as client:
            client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            for byte in b"GET /f HTTP/1.1\r\nHost: x\r\n\r\n":
                client.sendall(bytes([byte]))
                time.sleep(0.005)
            self.assertEqual(read_to_end(client), OK_ANSWER)
        self.assertIn("request not complete, keep recv", self.srv.log())


if __name__ == "__main__":
    unittest.main()
