"""The module's own exceptions (raised by the compiled half too)."""


class ReadError(OSError):
    """A photo that could not be read: missing, unreadable, or not an image the libraries decode.

    An OSError whose str() is the reason as the photoline command gives it ("cannot read
    PATH: no such file") and whose ``filename`` is the photo's path. Single-photo calls raise
    it; batches (check_many, photoline.dask) give the photo's error line instead.
    """

    __module__ = "photoline"

    def __init__(self, message, filename=None):
        super().__init__(None, message, filename)

    def __str__(self):
        return self.strerror
