"""Batches of ``photoline check`` on a Dask cluster.

    from distributed import Client
    import photoline.dask
    batch = photoline.dask.check(paths, Client("tcp://scheduler:8786"))
    batch.to_jsonl("out.jsonl")         # the same bytes as `photoline check PATHS > out.jsonl`
    made = photoline.dask.prepare(paths, "listing/", client, profile="marketplace-main")
    for line in made.results(): ...    # the files `photoline prepare -o listing/ PATHS` writes

Every worker reads the photos itself, so the paths must name the same files on
every machine (a shared folder: NFS, a bucket mounted with a FUSE filesystem, or
a copy at the same place); cut-outs (``cutout_dir``) go to a folder the workers
share. Each task checks a small group of photos in a worker process, which
loads the photoline module once and keeps the options of the batch set up
(the profile parsed, the watermark decoded) from one task to the next. A
worker that dies mid-batch loses no photo: the scheduler runs its tasks again
on another worker. A photo that cannot be
read or checked gives its error line, as in the CLI.

From the shell:

    python3 -m photoline.dask --scheduler tcp://scheduler:8786 [--profile NAME|FILE]
        [--mark WATERMARK] [--cutout OUTDIR] [--group N] [-r] [--files-from LIST [-0]]
        [--report DIR] [-q] PHOTO|FOLDER... > out.jsonl
    python3 -m photoline.dask prepare --scheduler tcp://scheduler:8786 -o OUTDIR [--profile NAME|FILE]
        [--size N] [--fill F] [--quality Q] [--engine E] [--variant V] [--upscale] [--keep-shadow]
        [--mask FILE|DIR] [--format jpeg|png] [--group N] [-r] [--files-from LIST [-0]] [-q] PHOTO|FOLDER...
"""
import argparse
import json
import os
import sys
import time

__all__ = ["check", "CheckBatch", "prepare", "PrepareBatch", "main"]

# In each worker process: the set-up checks of the batch it last worked for.
_checkers = {}


def _batch_memory():
    """As `photoline check` does: decoded photos come and go by the dozen, so their buffers stay
    in the heap for the next photo instead of being mapped and unmapped one by one (photos of
    3 MP: 4 % fewer seconds in one process alone, about 15 % with four workers on four cores;
    the worker's peak memory grows a little)."""
    global _memory_set
    if _memory_set:
        return
    _memory_set = True
    try:
        import ctypes
        libc = ctypes.CDLL(None)
        libc.mallopt(-3, 32 << 20)   # M_MMAP_THRESHOLD: the largest glibc takes
        libc.mallopt(-1, 256 << 20)  # M_TRIM_THRESHOLD
    except (OSError, AttributeError):  # not glibc: its own defaults
        pass


_memory_set = False


def _checker(options):
    import photoline  # loaded once per worker process
    _batch_memory()
    key = tuple(sorted(options.items()))
    checker = _checkers.get(key)
    if checker is None:
        _checkers.clear()  # one batch's set-up at a time
        checker = _checkers[key] = photoline._Checker(**options)
    return checker


def _check_group(items, options):
    """Check (index, path) pairs in one worker; the JSON lines in order."""
    checker = _checker(options)
    lines = []
    # A group is a slice of the batch (or one photo tried again alone): each
    # run of consecutive positions is checked in one call, which names the
    # photos' cut-out folders by their positions.
    start = 0
    for i in range(1, len(items) + 1):
        if i == len(items) or items[i][0] != items[i - 1][0] + 1:
            lines += checker.lines([path for _, path in items[start:i]], items[start][0])
            start = i
    return lines


def _json_text(value):
    """JSON text as the C++ batch writes it: bytes of a name that are no UTF-8 as \\udcXY."""
    text = json.dumps(value, ensure_ascii=False)
    return "".join(f"\\u{ord(c):04x}" if 0xDC80 <= ord(c) <= 0xDCFF else c for c in text)


def _prepare_one(photoline, path, output, options):
    """One photo's prepare line, as `photoline prepare -o` gives it without its sentences."""
    options = dict(options)
    mask = options.pop("mask", None)
    if mask is not None:
        options["mask"] = photoline._mask_for(path, mask)
        if not options["mask"]:
            return {"path": path, "error": f"no mask for {os.path.basename(path)} in {mask}", "refused": True}
    try:
        os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
        return photoline.prepare(path, output, **options)
    except photoline.ReadError as e:
        return {"path": path, "error": str(e)}
    except Exception as e:  # as the command: a photo that fails is refused with the reason
        return {"path": path, "error": str(e), "refused": True}


def _prepare_group(items, options):
    """Prepare (index, path, output) triples in one worker; the JSON lines in order."""
    import photoline  # loaded once per worker process
    return [_json_text(_prepare_one(photoline, path, output, options)) for _, path, output in items]


class CheckBatch:
    """The futures of a batch, one per group of photos, in input order."""

    _task = staticmethod(_check_group)
    _kind = "check"

    def __init__(self, futures, client, chunks=None, options=None):
        self.futures = futures
        self.client = client
        self.chunks = chunks if chunks is not None else [[] for _ in futures]
        self.options = options or {}

    def lines(self):
        """The JSON text of every photo's line, in input order, as each group is done.

        A task whose worker died under it as often as the scheduler allows
        (``distributed.scheduler.allowed-failures``; 1 lets a photo kill its
        worker twice: the first try and one retry) is tried again photo by
        photo; a photo that still takes its worker down gets an error line
        naming it, and every other line arrives.
        """
        for future, chunk in zip(self.futures, self.chunks):
            try:
                yield from future.result()
            except _worker_deaths() as e:
                yield from self._one_by_one(chunk, e)

    def _one_by_one(self, chunk, death):
        if len(chunk) == 1:
            yield self._death_line(chunk[0][1], death)
            return
        for item in chunk:
            future = self.client.submit(self._task, [item], self.options, pure=False,
                                        key=f"photoline-{self._kind}-alone-{item[0]}-{os.getpid()}-{id(self)}")
            try:
                yield from future.result()
            except _worker_deaths() as e:
                yield from self._one_by_one([item], e)

    def _death_line(self, path, death):
        return _error_line(path, f"the worker checking this photo died ({type(death).__name__}): "
                                 "the photo takes more memory or time than a worker has, or crashed it")

    def results(self):
        """Every photo's line as a dict, in input order."""
        for line in self.lines():
            yield json.loads(line)

    def to_jsonl(self, target):
        """Write the lines to a path or an open text file; the number of lines written.

        A path is written whole or not at all: into a file beside it, renamed
        into place once every line is there (an error leaves the path as it was).
        A path that names something other than a regular file (/dev/null, a
        FIFO, a terminal) is opened and written as it is, never replaced.
        """
        if hasattr(target, "write"):
            return self._write(target)
        import stat
        import tempfile
        target = os.fspath(target)
        try:
            special = not stat.S_ISREG(os.stat(target).st_mode)
        except FileNotFoundError:
            special = False
        if special:
            with open(target, "w", encoding="utf-8", newline="\n") as out:
                return self._write(out)
        folder = os.path.dirname(target) or "."
        fd, scratch = tempfile.mkstemp(prefix="." + os.path.basename(target) + ".", suffix=".part", dir=folder)
        try:
            with open(fd, "w", encoding="utf-8", newline="\n") as out:
                count = self._write(out)
                os.fsync(out.fileno())
            os.chmod(scratch, 0o666 & ~_umask())
            os.replace(scratch, target)
        except BaseException:
            os.unlink(scratch)
            raise
        return count

    def _write(self, out):
        count = 0
        for line in self.lines():
            out.write(line + "\n")
            count += 1
        out.flush()
        return count


class PrepareBatch(CheckBatch):
    """The futures of a prepare batch, one per group of photos, in input order.

    ``outputs`` holds the file each photo writes; ``lines()`` the JSON text of
    each photo's line, ``results()`` the dicts ``photoline.prepare`` returns
    (``{"path", "error"}`` for an unreadable photo, with ``"refused": True``
    for one read but not prepared).
    """

    _task = staticmethod(_prepare_group)
    _kind = "prepare"

    def __init__(self, futures, client, chunks=None, options=None, outputs=None):
        super().__init__(futures, client, chunks, options)
        self.outputs = outputs or []

    def _death_line(self, path, death):
        return _json_text({"path": os.fsdecode(path),
                           "error": f"the worker preparing this photo died ({type(death).__name__}): the photo "
                                    "takes more memory or time than a worker has, or crashed it", "refused": True})


def _worker_deaths():
    """The errors a task gets when the workers running it died."""
    try:
        from distributed.scheduler import KilledWorker
    except ImportError:  # pragma: no cover - distributed is there whenever a batch runs
        return ()
    return (KilledWorker,)


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def _error_line(path, message):
    """A photo's error line as the C++ batch writes it: bytes of the name that are no UTF-8 as \\udcXY."""
    return _json_text({"path": os.fsdecode(path), "error": message})


def _resolve_profile(profile):
    """A profile file is read here and sent to the workers as its text, so they need not share it."""
    if profile is None:
        return None
    if os.path.isfile(profile):
        with open(profile, encoding="utf-8") as f:
            return {"profile_text": f.read(), "profile_origin": os.fspath(profile)}
    return {"profile": profile}


def check(paths, client, *, profile=None, mark=None, cutout_dir=None, group=1, expand=True, recursive=False):
    """Map the checks of `paths` (photos or folders; ``recursive``: folders walked, as ``-r``)
    over a distributed.Client.

    Returns a CheckBatch: its futures, ``lines()``/``results()`` in input order
    and ``to_jsonl(path)``. ``group`` photos go into one task (1: one task per photo).
    """
    import photoline
    paths = [os.fsdecode(p) for p in paths]
    if expand:
        paths = photoline.expand_inputs(paths, recursive)
    options = {}
    resolved = _resolve_profile(profile)
    if resolved:
        options.update(resolved)
    if mark is not None:
        options["mark"] = os.fsdecode(mark)
    if cutout_dir is not None:
        options["cutout_dir"] = os.fsdecode(cutout_dir)
    group = max(1, int(group))
    items = list(enumerate(paths))
    chunks = [items[i:i + group] for i in range(0, len(items), group)]
    futures = [client.submit(_check_group, chunk, options, pure=False, key=f"photoline-check-{i}-{os.getpid()}-{id(chunks)}")
               for i, chunk in enumerate(chunks)]
    return CheckBatch(futures, client, chunks, options)


def prepare(paths, out_dir, client, *, recursive=False, format="jpeg", profile=None, size=None, fill=None,
            quality=None, variant=None, engine=None, upscale=None, keep_shadow=False, mask=None, group=1,
            expand=True):
    """Map ``photoline prepare -o out_dir`` of `paths` (photos or folders) over a distributed.Client.

    Each photo's file goes where the command writes it: out_dir/<stem>.jpg (or
    .png with ``format="png"``); with ``recursive`` (``-r``) folders are walked
    and their layout below the photos' common root is mirrored under out_dir;
    photos that would write one name get <stem>_<their extension>, then _2,
    _3 (the batch's ``outputs``). The options are ``photoline.prepare``'s, and
    ``mask`` may be a folder of masks by the photos' names, as in the command.
    Options out of range raise ValueError (TypeError for a wrong type) before
    any task starts. Returns a PrepareBatch (``results()`` in input order).
    """
    import tempfile

    import photoline
    paths = [os.fsdecode(p) for p in paths]
    if expand:
        paths = photoline.expand_inputs(paths, recursive)
    options = {k: v for k, v in dict(size=size, fill=fill, quality=quality, variant=variant, engine=engine,
                                     upscale=upscale).items() if v is not None}
    if keep_shadow:
        options["keep_shadow"] = True
    resolved = _resolve_profile(profile)
    if resolved:
        options.update(resolved)
    # The options are checked here, on a photo that is not there: a bad one is
    # the caller's error now, not every photo's refusal later.
    with tempfile.TemporaryDirectory() as scratch:
        try:
            photoline.prepare(os.path.join(scratch, "none.png"), os.path.join(scratch, "none.jpg"),
                              mask=None if mask is None else os.fsdecode(mask), **options)
        except photoline.ReadError:
            pass
    if mask is not None:
        options["mask"] = os.fsdecode(mask)
    outputs = photoline._prepare_outputs(paths, os.fsdecode(out_dir), format, recursive)
    os.makedirs(out_dir, exist_ok=True)
    group = max(1, int(group))
    items = [(i, p, o) for i, (p, o) in enumerate(zip(paths, outputs))]
    chunks = [items[i:i + group] for i in range(0, len(items), group)]
    futures = [client.submit(_prepare_group, chunk, options, pure=False,
                             key=f"photoline-prepare-{i}-{os.getpid()}-{id(chunks)}") for i, chunk in enumerate(chunks)]
    return PrepareBatch(futures, client, chunks, options, outputs)


class _Screen:
    """Standard error while a batch runs: a progress line redrawn in place when it is a terminal
    (cleared around each JSON line when standard output is the same terminal), and the summary."""

    def __init__(self, total, quiet, out, command="check", failed_words=("check error", "check errors")):
        self.total, self.quiet, self.out = total, quiet, out
        self.command, self.failed_words = command, failed_words
        self.done = self.unreadable = self.failed = 0
        self.start = self.last = time.monotonic()
        self.progress = not quiet and sys.stderr.isatty()
        self.shown = False
        self.same_terminal = self.progress and _same_terminal(out, sys.stderr)
        self.draw()

    def draw(self):
        if not self.progress:
            return
        text = f"\r\033[K{self.done}/{self.total} photos"
        seconds = time.monotonic() - self.start
        if self.done and seconds > 0:
            rate = self.done / seconds
            text += f", {rate:.2f}/s, {_duration((self.total - self.done) / rate)} left"
        if self.unreadable + self.failed:
            text += f", {self.unreadable + self.failed} with errors"
        sys.stderr.write(text)
        sys.stderr.flush()
        self.shown = True
        self.last = time.monotonic()

    def clear(self):
        if self.shown:
            sys.stderr.write("\r\033[K")
            sys.stderr.flush()
            self.shown = False

    def line(self, text, unreadable, failed_step):
        redraw = self.shown and self.same_terminal
        if redraw:
            self.clear()
        self.out.write(text + "\n")
        if self.same_terminal:
            self.out.flush()
        self.done += 1
        self.unreadable += unreadable
        self.failed += failed_step and not unreadable
        if redraw or self.done == self.total or time.monotonic() - self.last > 0.1:
            self.draw()

    def finish(self, extra, skipped):
        self.out.flush()
        self.clear()
        if self.quiet:
            return
        seconds = time.monotonic() - self.start
        text = f"photoline.dask {self.command}: {self.done} photo{'' if self.done == 1 else 's'}{extra}"
        if self.unreadable:
            text += f", {self.unreadable} unreadable"
        if self.failed:
            text += f", {self.failed} {self.failed_words[self.failed != 1]}"
        text += f", {seconds:.1f} s, {self.done / seconds if seconds > 0 else 0:.2f}/s"
        print(text, file=sys.stderr)
        if skipped:
            print(f"photoline.dask {self.command}: {len(skipped)} file{'' if len(skipped) == 1 else 's'} skipped: "
                  "not photos photoline reads", file=sys.stderr)


def _same_terminal(a, b):
    try:
        sa, sb = os.fstat(a.fileno()), os.fstat(b.fileno())
    except (AttributeError, OSError, ValueError):
        return False
    return os.isatty(a.fileno()) and (sa.st_dev, sa.st_ino, sa.st_rdev) == (sb.st_dev, sb.st_ino, sb.st_rdev)


def _duration(seconds):
    if seconds < 60:
        return f"{seconds:.0f} s"
    if seconds < 3600:
        return f"{int(seconds) // 60} min {int(seconds) % 60:02d} s"
    return f"{int(seconds) // 3600} h {int(seconds) // 60 % 60:02d} min"


def _failed_step(record):
    """Some check gave {"error": ...} on a photo that could be read."""
    return any(isinstance(v, dict) and "error" in v for v in record.values())


def _input_options(parser):
    parser.add_argument("--scheduler", required=True, help="address of the dask scheduler, e.g. tcp://host:8786")
    parser.add_argument("--group", type=int, default=1, help="photos per task (default 1)")
    parser.add_argument("-r", "--recursive", action="store_true",
                        help="a folder stands for the image files in it and below it")
    parser.add_argument("--files-from", metavar="LIST",
                        help="also take the paths listed in the file LIST (- for standard input), one a line")
    parser.add_argument("-0", "--null", action="store_true",
                        help="with --files-from: the paths are separated by NUL bytes (find -print0)")
    parser.add_argument("-q", "--quiet", action="store_true", help="no progress line and no summary")
    parser.add_argument("inputs", nargs="*", metavar="PHOTO|FOLDER")


def _gathered(parser, args, noun):
    """The photos of the arguments as the command gathers them; None (with the reason said) when there are none."""
    if args.null and args.files_from is None:
        parser.error("-0 needs --files-from")
    if not args.inputs and args.files_from is None:
        parser.error("missing input")
    import photoline
    try:
        photos, problems, skipped = photoline._gather_inputs(args.inputs, args.recursive, args.files_from, args.null)
    except OSError as e:
        print(f"photoline.dask: {e}", file=sys.stderr)
        return None
    for problem in problems:
        print(f"photoline.dask: {problem}", file=sys.stderr)
    if not photos:
        print(f"photoline.dask: no photos to {noun}", file=sys.stderr)
        return None
    return photos, problems, skipped


def _variant(text):
    if text in ("auto", "none"):
        return text
    try:
        return int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"must be 1..4, auto or none, not '{text}'") from None


def prepare_main(argv):
    parser = argparse.ArgumentParser(prog="python3 -m photoline.dask prepare",
                                     description="photoline prepare -o OUTDIR on a Dask cluster: each photo's file "
                                                 "under the command's name in OUTDIR, and its line (without the "
                                                 "sentences) on standard output.")
    parser.add_argument("-o", "--out", required=True, metavar="OUTDIR", help="the folder the files go into (shared)")
    parser.add_argument("--profile", help="judge the written files by this rule profile: a built-in name or a file")
    parser.add_argument("--size", type=int, help="side of the square in pixels, 1..30000")
    parser.add_argument("--fill", type=float, help="share of the side the product fills, above 0 and at most 1")
    parser.add_argument("--quality", type=int, help="JPEG quality 1..100")
    parser.add_argument("--engine", choices=["auto", "studio", "classic"], help="where the product comes from")
    parser.add_argument("--variant", type=_variant, help="the classic cut-out's variant: 1..4, auto or none")
    parser.add_argument("--upscale", action="store_true", default=None, help="enlarge a product too small for the size")
    parser.add_argument("--keep-shadow", action="store_true", help="studio cut-out: keep the contact shadow")
    parser.add_argument("--mask", metavar="FILE|DIR", help="the product's alpha: a file, or a folder of them by name")
    parser.add_argument("--format", choices=["jpeg", "png"], default="jpeg", help="the files' format (default jpeg)")
    _input_options(parser)
    args = parser.parse_args(argv)
    gathered = _gathered(parser, args, "prepare")
    if gathered is None:
        return 1
    photos, problems, skipped = gathered
    from distributed import Client
    from photoline import dask as batches  # by its module name, so tasks pickle by reference
    unwritten = passed = judged = 0
    with Client(args.scheduler) as client:
        try:
            batch = batches.prepare(photos, args.out, client, recursive=args.recursive, format=args.format,
                                    profile=args.profile, size=args.size, fill=args.fill, quality=args.quality,
                                    variant=args.variant, engine=args.engine, upscale=args.upscale,
                                    keep_shadow=args.keep_shadow, mask=args.mask, group=args.group, expand=False)
        except (TypeError, ValueError) as e:
            parser.error(str(e))
        screen = _Screen(len(photos), args.quiet, sys.stdout, "prepare", ("not prepared", "not prepared"))
        for line in batch.lines():
            record = json.loads(line)
            unwritten += "error" in record
            if "verdict" in record:
                judged += 1
                passed += bool(record["verdict"].get("pass"))
            screen.line(line, "error" in record and "refused" not in record, "refused" in record)
        screen.finish(f", {passed} passed, {judged - passed} failed" if args.profile else "", skipped)
    if problems or unwritten:
        return 1
    return 3 if passed < judged else 0


def main(argv=None):
    argv = sys.argv[1:] if argv is None else list(argv)
    if argv[:1] == ["prepare"]:
        return prepare_main(argv[1:])
    if argv[:1] == ["check"]:
        argv = argv[1:]
    parser = argparse.ArgumentParser(prog="python3 -m photoline.dask [check]",
                                     description="photoline check on a Dask cluster: JSON Lines on standard output, "
                                                 "the same as `photoline check`; on a terminal, a progress line and "
                                                 "the summary on standard error (only the summary otherwise). "
                                                 "`python3 -m photoline.dask prepare -o OUTDIR ...`: photoline "
                                                 "prepare on the cluster.")
    parser.add_argument("--profile", help="rule profile: a built-in name or a JSON file")
    parser.add_argument("--mark", help="watermark image to look for")
    parser.add_argument("--cutout", metavar="OUTDIR", help="cut every photo out into OUTDIR (a shared folder)")
    parser.add_argument("--report", metavar="DIR", help="also write a page of the batch into DIR (see photoline report)")
    _input_options(parser)
    args = parser.parse_args(argv)
    if args.report == "":
        parser.error("--report needs a folder")
    gathered = _gathered(parser, args, "check")
    if gathered is None:
        return 1
    photos, problems, skipped = gathered
    from distributed import Client
    import photoline
    from photoline import dask as batches  # by its module name, so tasks pickle by reference
    report_lines = []
    passed = 0
    with Client(args.scheduler) as client:
        batch = batches.check(photos, client, profile=args.profile, mark=args.mark, cutout_dir=args.cutout,
                              group=args.group, expand=False)
        screen = _Screen(len(photos), args.quiet, sys.stdout)
        for line in batch.lines():
            record = json.loads(line)
            unreadable = "error" in record
            verdict = record.get("verdict")
            passed += bool(verdict and verdict.get("pass"))
            if args.report is not None:
                report_lines.append(record)
            screen.line(line, unreadable, _failed_step(record))
        screen.finish(f", {passed} passed, {len(photos) - passed} failed" if args.profile else "", skipped)
    if problems:
        return 1
    if args.report is not None:
        try:
            written = photoline.report(report_lines, args.report)
        except OSError as e:
            print(f"photoline.dask: {e}", file=sys.stderr)
            return 1
        print(f"photoline.dask check: report of {written['photos']} photos in {written['report']}", file=sys.stderr)
    if screen.unreadable:
        return 1
    if args.profile and passed < len(photos):
        return 3
    return 0


if __name__ == "__main__":
    sys.exit(main())
