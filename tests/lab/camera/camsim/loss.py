"""Datagram loss on the camera's discovery link, for scans over a lossy network.

The camera's configuration gives the probability that one discovery datagram, a request heard
or a reply sent, is lost (`discovery_loss`, 0 to 1), and the seed of the draws (`loss_seed`).
The draws are one per datagram, in the order the camera meets them, from a generator seeded by
the seed and the camera's MAC: the same requests give the same losses in the next run, and two
cameras of one lab do not lose in step.
"""
import random
import threading


class DatagramLoss:
    def __init__(self, config, mac):
        self.config = config
        self.mac = mac
        self._lock = threading.Lock()
        self._seed = None
        self._random = None

    def lost(self):
        """Whether the next datagram is lost; no draw at all while the loss is 0."""
        probability = float(self.config.get("discovery_loss") or 0)
        if probability <= 0:
            return False
        seed = self.config.get("loss_seed")
        with self._lock:
            if self._random is None or seed != self._seed:
                self._seed = seed
                self._random = random.Random(f"{seed}:{self.mac}")
            return self._random.random() < probability
