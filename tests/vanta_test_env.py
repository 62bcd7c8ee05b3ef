"""Where the Python tests find the programs they drive and keep their temporary files.

Programs come from the build directory: VANTA_BUILD_DIR, else build/host of this checkout; the
chip images from VANTA_CHIP_BUILD_DIR, else build/aarch64. An environment variable named for
the program (VANTA_FWPROG, VANTA_HTTP_SERVER, ...) overrides one program's path. Temporary files go under VANTA_TEST_TMP (ctest gives each case its own
directory in the build tree), else under the build directory's test-tmp."""
import os
import tempfile

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD_DIR = os.environ.get("VANTA_BUILD_DIR") or os.path.join(SOURCE_DIR, "build", "host")
CHIP_BUILD_DIR = os.environ.get("VANTA_CHIP_BUILD_DIR") or os.path.join(SOURCE_DIR, "build", "aarch64")

PROGRAMS = {
    "VANTA_FWPROG": "ssp/fwprog/VantaFlashFwProg",
    "VANTA_VANTBOOT": "bootloader/vantboot",
    "VANTA_IMAGE_PACK": "tools/vanta_image_pack",
    "VANTA_NAND_DUMP_READER": "tools/nand_dump_reader",
    "VANTA_HTTP_SERVER": "http_server/vanta_http_server",
    "VANTA_CHIP_RUN": "sim/chip/vanta_chip_run",
}
CHIP_IMAGES = {
    "VANTA_CHIP_FWPROG_ELF": "ssp/fwprog/VantaFlashFwProg.elf",
    "VANTA_CHIP_VANTBOOT_ELF": "bootloader/vantboot.elf",
}


def program(variable):
    """The path of a program of the build, or the one the variable names."""
    if variable in CHIP_IMAGES:
        return os.environ.get(variable) or os.path.join(CHIP_BUILD_DIR, CHIP_IMAGES[variable])
    return os.environ.get(variable) or os.path.join(BUILD_DIR, PROGRAMS[variable])


def work_dir(prefix):
    """A new temporary directory for one test's files (the caller removes it)."""
    parent = os.environ.get("VANTA_TEST_TMP") or os.path.join(BUILD_DIR, "test-tmp")
    os.makedirs(parent, exist_ok=True)
    return tempfile.mkdtemp(prefix=prefix, dir=parent)
