"""The lab of the scan at scale: N cameras on a /23 camera network, each at a static address."""
import ipaddress

PREFIX = 23
# Below the recorder's DHCP pool (192.168.1.100 to .200); the 248th would be the recorder's own
# 192.168.1.1, which is skipped.
FIRST_ADDRESS = ipaddress.IPv4Address("192.168.0.10")
GATEWAY = "192.168.1.1"
RECORDER = ipaddress.IPv4Address(GATEWAY)
POE_PORTS = 16
MODELS = ("LAB-IPC-2100", "LAB-IPC-3200", "LAB-DOME-5100", "LAB-PTZ-8000")
FACTORY = [{"user": "admin", "password": "7395"}]


def lab_config(size):
    """The cameras file of a lab of the given size: three in four with the factory login, one in
    four factory-new (it answers 401 to the login), every one at a static address."""
    cameras = []
    addresses = (a for a in (FIRST_ADDRESS + i for i in range(size + 1)) if a != RECORDER)
    for index, address in zip(range(size), addresses):
        cameras.append({"name": f"s{index + 1}", "model": MODELS[index % len(MODELS)],
                        "accounts": [] if index % 4 == 3 else FACTORY, "mode": "Manual",
                        "address": str(address), "prefix": PREFIX, "gateway": GATEWAY})
    return {"prefix": PREFIX, "cameras": cameras}
