#!/bin/sh
# Runs the demo and checks that what it shows, after the banner and the empty
# lines before the first message, is the sample script to the byte, up to
# the commands that follow; that tolmsg-script shows the messages with their
# numbers, places and codes; and that the commands without the table find the
# hiragana of the sample table in the unicode order from 20 on, and that the
# table they build prints the script's hiragana and katakana, and that the
# sample's pointers are found and listed. Then, on the
# demo's image, that find calls no chance a match: ドラゴン, which the script
# does not hold, is not found; ゆうしゃ, which it writes in kanji only, is
# not found beside ようこそ, whose unicode table is listed; a message grown
# past its room is put in with the sample's pointers, and the messages after
# it moved. And, where
# gettext's tools are installed, that the translated image's script shows the
# two translated messages.
#   check_demo.sh SCRIPT DEMO_COMMAND...
set -eu
script=$1
shift
all=$("$@"; echo x)
shown=$(printf '%s' "$all" | sed '/^\$ /,$d' | tail -n +5; echo x)
expected=$(cat "$script"; echo x)
if [ "$shown" != "$expected" ]; then
  echo "the demo shows:"
  printf '%s\n' "${shown%x}"
  exit 1
fi
for line in '^#1 @0xFB5C54 L=22 room=24$' '^{05}ようこそ、{11}さま！$' \
            '^@0xFB5CB1 #4 unicode むかしむかし: 2A=か 30=し 46=む (chance 4e-10)$' '^ようこそ？？さま$' \
            '^むかしむかしこののさきにおおきながすんでいました$' '^パンとポーションがあるよ$' \
            '^table @0x0004A010 word32 stride 4 header D=+0x7F250000 messages #1-#6 (6 entries, 0 holes) chance 8e-25$' \
            '^table @0x00200000 word16 stride 4 body D=+0xA3AC messages #1-#6 (6 entries, 0 holes) chance 8e-16$' \
            '^code @0x00012340,0x00012348 header #2 D=+0x7F250000$' '^possible word32 @0x00058A04 header #6 D=+0x7F250000$' \
            '^6 of 6 messages with a pointer found, 0 without$' '^0x00200014 word16 body #6 +0xA3AC$' \
            '^#0x00058A04 word32 header #6 +0x7F250000$' \
            '^#2 @0xFB5C6D L=33 -> 43 (room 35)$' '^4 messages moved, 10 pointers rewritten$' \
            '^#3 @0xFB5C99 L=26 room=26$'; do
  if ! printf '%s\n' "$all" | grep -q "$line"; then
    echo "the demo does not show the script, or the table found from the words ($line):"
    printf '%s\n' "${all%x}"
    exit 1
  fi
done
if command -v msginit >/dev/null && command -v msgfilter >/dev/null; then
  for line in '^#1 @0xFB5C54 L=22 -> 20 (room 24)$' '^#3 @0xFB5C91 L=26 -> 24 (room 28)$' \
              '^2 messages changed, 4 kept as they were, 0 untranslated, none over its room, [0-9]* bytes free in the region$' '^{05}やあ、{11}さま！$' '^{05}ようこそ！$'; do
    if ! printf '%s\n' "$all" | grep -q "$line"; then
      echo "the demo does not put the translation back ($line):"
      printf '%s\n' "${all%x}"
      exit 1
    fi
  done
fi

tolmsg_table=$4
eval scratch=\${$#}
cd "$scratch"
expect() {
  if [ "$1" != "$2" ]; then
    printf 'find on the demo image gives:\n%s\ninstead of:\n%s\n' "$1" "$2"
    exit 1
  fi
}
status=0
shown=$("$tolmsg_table" find sample.z64 ドラゴン 2>&1) || status=$?
expect "$status: $shown" "1: tolmsg-table: sample.z64: no word found"
status=0
rm -f yokoso.tbl.txt
shown=$("$tolmsg_table" find --listing yokoso.tbl.txt sample.z64 ようこそ ゆうしゃ 2>&1) || status=$?
expect "$status: $shown" "0: @0xFB5C56 #1 unicode ようこそ: 25=う 2E=こ 33=そ 4E=よ (chance 3e-5)
tolmsg-table: sample.z64: 1 of 2 words found: 1 match in 1 table"
expect "$(head -n 3 yokoso.tbl.txt)" "# unicode hiragana, ぁ=20, found by tolmsg-table find: ようこそ @0xFB5C56 #1
20=ぁ
21=あ"
