"""The 30 s request deadline: it covers the whole request from the connection's start, however
the bytes arrive, and not the answer. This test waits the deadline out once."""

import threading
import time
import unittest

from server_harness import ServerTestCase, read_to_end

DEADLINE = 30.0


class RequestDeadlineTest(ServerTestCase):
    def test_deadline_cuts_a_slow_request_but_not_a_slow_answer(self):
        # 512-byte buffers at 100 bytes per second: one buffer goes out about every second. The
        # throttle's debug lines fill the log fast; a large bound keeps the deadline's line in it.
        srv = self.running_server(max_packet_len=512, max_speed=100, max_log_size=64 << 20)
        slow_body = bytes(range(256)) * 66
        srv.put("slow.bin", slow_body)
        srv.put("small", b"late")
        results = {}

        def trickling_request():
            with srv.connect(timeout=DEADLINE + 15) as client:
                start = time.monotonic()
                try:
                    for byte in b"GET /small HTTP/1.1\r\nX-Trickle: " + b"y" * 30:
                        client.sendall(bytes([byte]))
                        time.sleep(1.0)
                except OSError:
                    pass
                results["trickle"] = (read_to_end(client), time.monotonic() - start)

        def late_but_in_time():
            with srv.connect(timeout=DEADLINE + 15) as client:
                client.sendall(b"GET /small HTTP/1.1\r\n")
                time.sleep(DEADLINE - 5)
                client.sendall(b"\r\n")
                results["late"] = read_to_end(client)

        def slow_answer():
            with srv.connect(timeout=DEADLINE + 15) as client:
                start = time.monotonic()
                client.sendall(b"GET /slow.bin HTTP/1.1\r\n\r\n")
                answer = read_to_end(client)
                results["slow"] = (answer, time.monotonic() - start)

        threads = [threading.Thread(target=f)
                   for f in (trickling_request, late_but_in_time, slow_answer)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(DEADLINE + 20)

        answer, elapsed = results["trickle"]
        self.assertEqual(answer, b"")
        self.assertGreater(elapsed, DEADLINE - 1)
        self.assertLess(elapsed, DEADLINE + 10)
        self.assertEqual(srv.log().count("too long time to recv a full request data"), 1)

        self.assertTrue(results["late"].endswith(b"\r\n\r\nlate"))

        answer, elapsed = results["slow"]
        self.assertTrue(answer.endswith(b"\r\n\r\n" + slow_body))
        self.assertGreater(elapsed, DEADLINE)


if __name__ == "__main__":
    unittest.main()
