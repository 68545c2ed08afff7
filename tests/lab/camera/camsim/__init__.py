"""A simulated network camera, run as one process inside the camera's network namespace.

Its parts: discovery responder, HTTP configuration interface, power and address handling."""
