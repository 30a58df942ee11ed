"""tools/installer_driver.py: a file server whose port is taken fails at once and says which
port, which program holds it and how to free it (the demo asks the same before building)."""
import os
import socket
import sys
import tempfile
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.getcwd()
sys.path.insert(0, os.path.join(ROOT, "tools"))
import installer_driver as d  # noqa: E402


class FileServerPortTest(unittest.TestCase):
    def test_a_free_port_has_no_message(self):
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        self.assertIsNone(d.port_taken_message(port))

    def test_a_taken_port_names_itself_its_holder_and_the_remedy(self):
        holder = socket.socket()
        holder.bind(("127.0.0.1", 0))
        holder.listen()
        port = holder.getsockname()[1]
        self.addCleanup(holder.close)
        with tempfile.TemporaryDirectory() as root:
            with self.assertRaises(RuntimeError) as raised:
                d.FileServer(root, port=port)
        message = str(raised.exception)
        self.assertIn("port %d on 127.0.0.1 is taken" % port, message)
        self.assertIn("pid %d" % os.getpid(), message)
        self.assertIn("kill %d" % os.getpid(), message)


if __name__ == "__main__":
    unittest.main()
