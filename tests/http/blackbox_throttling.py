"""Send throttling: below 4194304 bytes per second max_speed holds each connection to that
rate; at the default nothing is held back."""

import re
import time
import unittest

from server_harness import ServerTestCase

BUFFER = 16384
SPEED = 8 * BUFFER  # eight Buffers a second


class ThrottlingTest(ServerTestCase):
    def test_rate_of_a_multi_second_transfer_is_max_speed(self):
        srv = self.running_server(max_packet_len=BUFFER, max_speed=SPEED)
        # Five seconds' worth, a little less so that the last Buffer closes the fifth burst.
        data = bytes(range(256)) * (5 * SPEED // 256 - 1)
        srv.put("big.bin", data)
        with srv.connect(timeout=30) as client:
            client.sendall(b"GET /big.bin HTTP/1.1\r\n\r\n")
            received = b""
            first_second_done = None
            while True:
                chunk = client.recv(65536)
                if not chunk:
                    break
                received += chunk
                if first_second_done is None and len(received) >= SPEED:
                    first_second_done = time.monotonic()
            finished = time.monotonic()
        self.assertTrue(received.endswith(b"\r\n\r\n" + data))
        # The first second's bytes go out at once; the rest follow at the limit.
        rate = (len(received) - SPEED) / (finished - first_second_done)
        self.assertGreater(rate, 0.75 * SPEED)
        self.assertLess(rate, 1.25 * SPEED)
        self.assertIn("delay send", srv.log())
        self.assertIn("current speed: ", srv.log())
        # Under the limit every write after the first is one Buffer's length.
        self.assertIn("\tsend %d bytes\n" % BUFFER, srv.log())

    def test_default_max_speed_sends_without_delay(self):
        srv = self.running_server(max_packet_len=BUFFER)
        data = bytes(1024 * 1024)
        srv.put("big.bin", data)
        answer = srv.exchange(b"GET /big.bin HTTP/1.1\r\n\r\n")
        self.assertTrue(answer.endswith(b"\r\n\r\n" + data))
        log = srv.wait_log("response finished")
        # Without a limit the file goes out in pieces larger than a Buffer.
        sends = [int(n) for n in re.findall(r"\tsend (\d+) bytes\n", log)]
        self.assertEqual(sum(sends), len(answer))
        self.assertGreater(max(sends), BUFFER)
        self.assertNotIn("delay send", log)
        self.assertNotIn("send_ticks_.size()", log)


if __name__ == "__main__":
    unittest.main()
