#!/usr/bin/env bash
# Writes the editor's stock music tracks and its two transition preview
# pictures into editor/resources/samples. Everything is synthesised here with
# FFmpeg's own sources, so the output depends on nothing downloaded; the
# files are committed, and this script only needs to run again to change them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
out=editor/resources/samples
mkdir -p "$out/stock/music"

tone() { # name seconds expression
    ffmpeg -v error -y -f lavfi -i "aevalsrc=exprs='$3':s=44100:d=$2" \
        -af "afade=t=in:d=0.3,afade=t=out:st=$(( $2 - 1 )):d=1" \
        -ac 2 -c:a libmp3lame -b:a 64k -map_metadata -1 -fflags +bitexact -flags:a +bitexact \
        "$out/stock/music/$1.mp3"
}

# Note k semitones above middle C.
n() { echo "261.63*pow(2,($1)/12)"; }
step='floor(t*4)'
# A rising major arpeggio, one note every quarter second.
arp="(4*eq(mod($step,4),1)+7*eq(mod($step,4),2)+12*eq(mod($step,4),3))"
tone Travel 8 "0.5*sin(2*PI*t*$(n "$arp"))*exp(-4*mod(t,0.25))"
# A driving low pulse with a noise drum on every beat.
tone Adventure 8 "0.35*sgn(sin(2*PI*t*$(n -24)))*exp(-6*mod(t,0.5))+0.3*(random(0)*2-1)*exp(-30*mod(t,0.5))"
# Soft major chords changing every two seconds, with a slow tremolo.
root="(5*eq(mod(floor(t/2),4),1)+7*eq(mod(floor(t/2),4),2)-3*eq(mod(floor(t/2),4),3))"
tone Romantic 8 "0.2*(sin(2*PI*t*$(n "$root"))+sin(2*PI*t*$(n "$root+4"))+sin(2*PI*t*$(n "$root+7")))*(0.8+0.2*sin(2*PI*t*0.5))"
# A slow detuned drone with vibrato.
tone Mystic 8 "0.3*sin(2*PI*t*110+3*sin(2*PI*t*0.3))+0.3*sin(2*PI*t*110.7)+0.15*sin(2*PI*t*165+2*sin(2*PI*t*0.2))"

# Two pictures a transition preview runs between: a warm one with a sun and
# a cool one with hills.
ffmpeg -v error -y -f lavfi -i "color=c=0xf4a261:s=320x180,format=rgb24" -frames:v 1 \
    -vf "geq=r='255-(Y/3)':g='170-(Y/4)+if(lt(hypot(X-220,Y-70),35),80,0)':b='90+if(lt(hypot(X-220,Y-70),35),60,0)',drawbox=x=0:y=140:w=320:h=40:c=0x6d4c41:t=fill" \
    -fflags +bitexact "$out/transitionPreview1.png"
ffmpeg -v error -y -f lavfi -i "color=c=0x2a9d8f:s=320x180,format=rgb24" -frames:v 1 \
    -vf "geq=r='40+Y/4':g='90+Y/3':b='200-Y/3',drawbox=x=0:y=120:w=320:h=60:c=0x264653:t=fill,drawbox=x=60:y=95:w=90:h=30:c=0x2a9d8f:t=fill" \
    -fflags +bitexact "$out/transitionPreview2.png"
ls -l "$out" "$out/stock/music"
