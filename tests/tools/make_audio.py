#!/usr/bin/env python3
"""Audio fixtures for the FFmpeg and libmpg123 decoder tests, made with the ffmpeg tool.

make_audio.py FOLDER   writes into FOLDER:
  float48k.wav     2 s, 48000 Hz stereo 32-bit float WAV (440 Hz left, 660 Hz right)
  aac48k.mp4       3.072 s (144 frames of 1024 samples), AAC 48000 Hz stereo in MP4
  tone.mp2         3 s, MP2 44100 Hz stereo
  flac44k.flac     2 s, FLAC 44100 Hz 16-bit stereo
  vorbis.ogg       2 s, Vorbis 44100 Hz stereo in Ogg
  surround51.wav   1 s, 48000 Hz 16-bit 5.1 WAV (a tone on front left only)
  s16_44k.wav      1 s, 44100 Hz 16-bit stereo WAV
  mono.mp3         2 s of 440 Hz, 44100 Hz mono MP3 from libmp3lame (with the LAME header)
  stereo.mp3       the same in stereo (660 Hz on the right)
  text.mp3         a text file renamed ".mp3"
  mono_for_mp3.wav the mono MP3's source signal
  stereo_mp3.s16   stereo.mp3 as the ffmpeg tool decodes it (16-bit stereo, 44100 Hz)
"""
import os
import sys

from ffmpeg_run import ffmpeg


def stereo_tone(rate, seconds):
    return ["-f", "lavfi", "-i",
            "aevalsrc=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=%d:d=%s" % (rate, seconds)]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    ffmpeg(*stereo_tone(48000, 2), "-c:a", "pcm_f32le", p("float48k.wav"))
    ffmpeg(*stereo_tone(48000, 3.072), "-c:a", "aac", "-b:a", "128k", p("aac48k.mp4"))
    ffmpeg(*stereo_tone(44100, 3), "-c:a", "mp2", "-b:a", "192k", p("tone.mp2"))
    ffmpeg(*stereo_tone(44100, 2), "-c:a", "flac", "-sample_fmt", "s16", p("flac44k.flac"))
    ffmpeg(*stereo_tone(44100, 2), "-c:a", "libvorbis", "-q:a", "4", p("vorbis.ogg"))
    ffmpeg("-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t)|0|0|0|0|0:s=48000:d=1:c=5.1",
           "-c:a", "pcm_s16le", p("surround51.wav"))
    ffmpeg(*stereo_tone(44100, 1), "-c:a", "pcm_s16le", p("s16_44k.wav"))
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:a", "pcm_s16le",
           p("mono_for_mp3.wav"))
    ffmpeg("-i", p("mono_for_mp3.wav"), "-c:a", "libmp3lame", "-b:a", "128k", p("mono.mp3"))
    ffmpeg(*stereo_tone(44100, 2), "-c:a", "libmp3lame", "-b:a", "192k", p("stereo.mp3"))
    ffmpeg("-i", p("stereo.mp3"), "-f", "s16le", "-ac", "2", "-ar", "44100", p("stereo_mp3.s16"))
    with open(p("text.mp3"), "w", encoding="utf-8") as f:
        f.write("This is a text file, not MPEG audio.\n" * 40)
    return 0


if __name__ == "__main__":
    sys.exit(main())
