"""The armhf server under qemu-arm: it starts, serves a file whole and as a range, answers a
missing file with 404, and stops on SIGTERM. Every process it started is gone afterwards."""

import os
import signal
import unittest

from server_harness import ServerTestCase


class ArmhfSmokeTest(ServerTestCase):
    def test_serves_a_file_over_loopback(self):
        srv = self.server(max_packet_len=4096)
        data = os.urandom(100000)
        srv.put("DCIM/0101AA.MP4", data)
        process = srv.start("-debug", "CONFIG")
        srv.wait_listening(timeout=60)

        status, headers, body = srv.request("GET", "/DCIM/0101AA.MP4")
        self.assertEqual((status, dict(headers)["Content-Type"], body), (200, "video/mp4", data))
        status, headers, body = srv.request("GET", "/DCIM/0101AA.MP4",
                                            headers={"Range": "bytes=5000-5999"})
        self.assertEqual((status, dict(headers)["Content-Range"], body),
                         (206, "bytes 5000-5999/100000", data[5000:6000]))
        self.assertEqual(srv.request("GET", "/missing")[0], 404)

        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
