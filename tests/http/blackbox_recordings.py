"""Recordings made with ffmpeg: a video player (ffprobe) reads them over HTTP with ranges, and
thumbnails come from the JPEG in their moov/udta/CUST box, with the placeholder for a
recording without one and the AT.JPG picture names that fall back to the recording."""

import json
import os
import shutil
import subprocess
import sys
import unittest

from server_harness import ServerTestCase, work_dir

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from mp4_cust_box import with_cust_box  # noqa: E402

PLACEHOLDER = b"\xff\xd8placeholder"


def run(argv):
    return subprocess.run(argv, capture_output=True, timeout=60, check=True).stdout


def make_recording(path):
    """A 2-second recording with a video and an audio stream; its moov box comes last."""
    run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
         "testsrc=duration=2:size=320x240:rate=25", "-f", "lavfi", "-i", "sine=duration=2",
         "-c:v", "mpeg4", "-c:a", "aac", "-y", path])


def make_jpeg(path):
    run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
         "testsrc=size=160x120", "-frames:v", "1", "-y", path])


def probe(source, entries):
    return json.loads(run(["ffprobe", "-v", "error", "-show_entries", entries, "-of", "json",
                           source]))


class RecordingsTest(ServerTestCase):
    @classmethod
    def setUpClass(cls):
        work = work_dir("vanta_http_media_")
        try:
            make_recording(os.path.join(work, "rec.mp4"))
            make_jpeg(os.path.join(work, "thumb.jpg"))
            with open(os.path.join(work, "rec.mp4"), "rb") as f:
                cls.plain = f.read()
            with open(os.path.join(work, "thumb.jpg"), "rb") as f:
                cls.jpeg = f.read()
        finally:
            shutil.rmtree(work)
        cls.with_thumb = with_cust_box(cls.plain, cls.jpeg)

    def setUp(self):
        super().setUp()
        self.srv = self.running_server()
        self.srv.put("DCIM/0101AA.MP4", self.with_thumb)
        self.srv.put("DCIM/0101AB.MP4", self.with_thumb)
        self.srv.put("DCIM/0202AA.MP4", self.plain)
        self.srv.put("DCIM/0303AT.JPG", b"\xff\xd8own picture")
        self.srv.put("tmp/thumb/corrupted_file.jpg", PLACEHOLDER)

    def get(self, target, method="GET"):
        status, headers, body = self.srv.request(method, target)
        return status, dict(headers).get("Content-Type"), body

    def slot(self, number):
        with open(os.path.join(self.srv.root, "tmp/thumb/%02d.jpg" % number), "rb") as f:
            return f.read()

    def test_a_player_reads_duration_and_streams_over_ranges(self):
        url = "http://127.0.0.1:%d/DCIM/0101AA.MP4" % self.srv.port
        info = probe(url, "format=duration:stream=codec_type")
        self.assertAlmostEqual(float(info["format"]["duration"]), 2.0, delta=0.1)
        self.assertEqual(sorted(s["codec_type"] for s in info["streams"]), ["audio", "video"])
        # moov lies behind the media data, so the player had to ask for a later range.
        self.assertRegex(self.srv.log(), r"header: Range:bytes=[1-9]\d*-")
        self.assertIn("Content-Range:  bytes", self.srv.exchange(
            b"GET /DCIM/0101AA.MP4 HTTP/1.1\r\nRange: bytes=100-\r\n\r\n").decode("latin-1"))

    def test_thumbnail_query_serves_the_stored_jpeg_in_rotating_slots(self):
        self.assertEqual(self.get("/DCIM/0101AA.MP4?fmt=thumb"), (200, "image/*", self.jpeg))
        self.assertEqual(self.slot(1), self.jpeg)
        self.assertEqual(self.get("/DCIM/0101AB.MP4?FMT=THUMB"), (200, "image/*", self.jpeg))
        self.assertEqual(self.slot(2), self.jpeg)
        status, _, body = self.get("/DCIM/0101AA.MP4?fmt=thumb", method="HEAD")
        self.assertEqual((status, body), (200, b""))
        self.assertEqual(self.slot(3), self.jpeg)

        saved = os.path.join(self.srv.dir, "served.jpg")
        with open(saved, "wb") as f:
            f.write(self.get("/DCIM/0101AA.MP4?fmt=thumb")[2])
        stream = probe(saved, "stream=codec_name,width,height")["streams"][0]
        self.assertEqual(stream, {"codec_name": "mjpeg", "width": 160, "height": 120})

    def test_links_at_the_temporary_name_are_not_written_through(self):
        victim = os.path.join(self.srv.dir, "victim")
        with open(victim, "wb") as f:
            f.write(b"keep me")
        for number in (1, 2):
            os.symlink(victim, os.path.join(self.srv.root, "tmp/thumb/%02d.jpg.tmp" % number))
        os.symlink(victim, os.path.join(self.srv.root, "tmp/thumb/02.jpg"))
        self.assertEqual(self.get("/DCIM/0101AA.MP4?fmt=thumb"), (200, "image/*", self.jpeg))
        self.assertEqual(self.get("/DCIM/0101AA.MP4?fmt=thumb"), (200, "image/*", self.jpeg))
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), b"keep me")
        self.assertEqual((self.slot(1), self.slot(2)), (self.jpeg, self.jpeg))

    def test_recording_without_thumbnail_gives_the_placeholder(self):
        self.assertEqual(self.get("/DCIM/0202AA.MP4?fmt=thumb"), (200, "image/*", PLACEHOLDER))
        self.assertFalse(os.path.exists(os.path.join(self.srv.root, "tmp/thumb/01.jpg")))
        os.remove(os.path.join(self.srv.root, "tmp/thumb/corrupted_file.jpg"))
        self.assertEqual(self.get("/DCIM/0202AA.MP4?fmt=thumb")[0], 404)

    def test_thumbnail_query_on_other_files_serves_them_as_they_are(self):
        self.assertEqual(self.get("/DCIM/0303AT.JPG?fmt=thumb"),
                         (200, "image/*", b"\xff\xd8own picture"))
        self.assertEqual(self.get("/DCIM/0101AA.MP4?fmt=thumbs")[2], self.with_thumb)
        self.assertEqual(self.get("/DCIM/0404AA.MP4?fmt=thumb")[0], 404)

    def test_missing_at_jpg_picture_falls_back_to_the_recording(self):
        self.assertEqual(self.get("/DCIM/0101AT.JPG"), (200, "image/*", self.jpeg))
        self.assertEqual(self.get("/DCIM/0303AT.JPG"), (200, "image/*", b"\xff\xd8own picture"))
        self.assertEqual(self.get("/DCIM/0202AT.JPG")[2], PLACEHOLDER)
        self.assertEqual(self.get("/DCIM/0909AT.JPG")[0], 404)
        self.assertIn("can not find: %s/DCIM/0909AA.MP4, error" % self.srv.root, self.srv.log())


if __name__ == "__main__":
    unittest.main()
