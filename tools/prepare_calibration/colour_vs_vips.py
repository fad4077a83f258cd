#!/usr/bin/python3
"""prepare's colour conversion against libvips, in mean CIEDE2000.

    tools/prepare_calibration/colour_vs_vips.py PHOTOLINE WORKDIR PHOTO.png...

Each photo (taken as sRGB) is converted by vips into Adobe RGB compatible
(Ghostscript's a98.icc), ROMM RGB (rommrgb.icc), Display P3 (a profile made
here with Little CMS's parameters: P3 primaries, D65, the sRGB curve) and
CMYK SWOP (default_cmyk.icc), saved as a tagged JPEG of quality 95; then
    reference:  vips icc_transform TAGGED srgb --embedded (relative with black
                point compensation for RGB, perceptual with it for CMYK)
    prepare:    photoline prepare TAGGED OUT.png --variant none --fill 1 --size LONGER
and the two are compared pixel by pixel in CIELAB (D65), leaving out the
background prepare snapped to exact white. Needs libvips-tools and numpy.
"""
import os
import subprocess
import sys

import numpy as np

GS_ICC = "/usr/share/color/icc/ghostscript"


def read(path):
    subprocess.run(["vips", "copy", path, path + ".ppm"], check=True)
    data = open(path + ".ppm", "rb").read()
    fields, i = [], 0
    while len(fields) < 4:
        j = data.index(b"\n", i)
        line, i = data[i:j], j + 1
        if not line.startswith(b"#"):
            fields += line.split()
    w, h = int(fields[1]), int(fields[2])
    return np.frombuffer(data[i:i + w * h * 3], np.uint8).reshape(h, w, 3).astype(np.float64) / 255.0


def lab(rgb):
    c = np.where(rgb <= 0.04045, rgb / 12.92, ((rgb + 0.055) / 1.055) ** 2.4)
    m = np.array([[0.4124564, 0.3575761, 0.1804375], [0.2126729, 0.7151522, 0.0721750],
                  [0.0193339, 0.1191920, 0.9503041]])
    xyz = c @ m.T / np.array([0.95047, 1.0, 1.08883])
    f = np.where(xyz > 216 / 24389, np.cbrt(xyz), (24389 / 27 * xyz + 16) / 116)
    return np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]), 200 * (f[..., 1] - f[..., 2])], -1)


def de00(l1, l2):
    L1, a1, b1 = l1[..., 0], l1[..., 1], l1[..., 2]
    L2, a2, b2 = l2[..., 0], l2[..., 1], l2[..., 2]
    cb = (np.hypot(a1, b1) + np.hypot(a2, b2)) / 2
    g = 0.5 * (1 - np.sqrt(cb ** 7 / (cb ** 7 + 25 ** 7)))
    a1p, a2p = (1 + g) * a1, (1 + g) * a2
    c1p, c2p = np.hypot(a1p, b1), np.hypot(a2p, b2)
    h1, h2 = np.degrees(np.arctan2(b1, a1p)) % 360, np.degrees(np.arctan2(b2, a2p)) % 360
    dl, dc = L2 - L1, c2p - c1p
    dh = h2 - h1
    dh = np.where(np.abs(dh) > 180, dh - 360 * np.sign(dh), dh)
    dh = np.where(c1p * c2p == 0, 0, dh)
    dH = 2 * np.sqrt(c1p * c2p) * np.sin(np.radians(dh / 2))
    lb, cbp = (L1 + L2) / 2, (c1p + c2p) / 2
    hs = h1 + h2
    hb = np.where(np.abs(h1 - h2) > 180, (hs + 360) / 2, hs / 2)
    hb = np.where(c1p * c2p == 0, hs, hb)
    t = (1 - 0.17 * np.cos(np.radians(hb - 30)) + 0.24 * np.cos(np.radians(2 * hb))
         + 0.32 * np.cos(np.radians(3 * hb + 6)) - 0.20 * np.cos(np.radians(4 * hb - 63)))
    dth = 30 * np.exp(-((hb - 275) / 25) ** 2)
    rc = 2 * np.sqrt(cbp ** 7 / (cbp ** 7 + 25 ** 7))
    sl = 1 + 0.015 * (lb - 50) ** 2 / np.sqrt(20 + (lb - 50) ** 2)
    sc, sh = 1 + 0.045 * cbp, 1 + 0.015 * cbp * t
    rt = -np.sin(np.radians(2 * dth)) * rc
    return np.sqrt((dl / sl) ** 2 + (dc / sc) ** 2 + (dH / sh) ** 2 + rt * (dc / sc) * (dH / sh))


def p3_profile(path):
    source = path + ".c"
    open(source, "w").write(r'''#include <lcms2.h>
int main(int argc, char** argv) {
  cmsCIExyY d65 = {0.3127, 0.3290, 1};
  cmsCIExyYTRIPLE p = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
  cmsFloat64Number s[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* c = cmsBuildParametricToneCurve(0, 4, s);
  cmsToneCurve* t[3] = {c, c, c};
  cmsHPROFILE h = cmsCreateRGBProfile(&d65, &p, t);
  cmsMLU* m = cmsMLUalloc(0, 1);
  cmsMLUsetASCII(m, "en", "US", "Display P3");
  cmsWriteTag(h, cmsSigProfileDescriptionTag, m);
  return !cmsSaveProfileToFile(h, argv[1]);
}
''')
    subprocess.run(["cc", source, "-o", path + ".bin", "-llcms2"], check=True)
    subprocess.run([path + ".bin", path], check=True)


def main():
    photoline, work, photos = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(work, exist_ok=True)
    p3 = os.path.join(work, "p3.icc")
    p3_profile(p3)
    profiles = {"a98": GS_ICC + "/a98.icc", "romm": GS_ICC + "/rommrgb.icc", "p3": p3,
                "cmyk": GS_ICC + "/default_cmyk.icc"}
    for photo in photos:
        for name, icc in profiles.items():
            intent = "perceptual" if name == "cmyk" else "relative"
            tagged = os.path.join(work, os.path.basename(photo) + "." + name + ".jpg")
            subprocess.run(["vips", "icc_transform", photo, tagged + "[Q=95]", icc, "--input-profile", "srgb",
                            "--intent", intent], check=True)
            ref_path, ours_path = os.path.join(work, "ref.png"), os.path.join(work, "ours.png")
            subprocess.run(["vips", "icc_transform", tagged, ref_path, "srgb", "--embedded", "--intent", intent,
                            "--black-point-compensation"], check=True)
            ref = read(ref_path)
            h, w, _ = ref.shape
            side = max(w, h)
            subprocess.run([photoline, "prepare", tagged, ours_path, "--variant", "none", "--fill", "1", "--size",
                            str(side)], check=True, capture_output=True)
            ours = read(ours_path)
            best = None
            for ox in {(side - w) // 2, (side - w + 1) // 2}:
                for oy in {(side - h) // 2, (side - h + 1) // 2}:
                    o = ours[oy:oy + h, ox:ox + w]
                    if o.shape != ref.shape:
                        continue
                    d = de00(lab(o), lab(ref))[~np.all(o == 1.0, axis=-1)]
                    if best is None or d.mean() < best[0]:
                        best = (d.mean(), np.percentile(d, 99), d.max())
            if best is None:
                # On white the photo's box is not the whole picture: the two do not line up.
                print(f"{os.path.basename(photo)} {name}: skipped (needs a photo with no white margin)")
                continue
            print(f"{os.path.basename(photo)} {name}: mean {best[0]:.3f}, p99 {best[1]:.2f}, max {best[2]:.2f}")


if __name__ == "__main__":
    main()
