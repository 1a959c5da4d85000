# Starts real mail servers on free loopback ports with their own configuration in a
# temporary folder; sourced by the peer tests and the side-by-side benchmark.
# Every function works under "set -euo pipefail"; stop_peers runs on exit.

PEER_PIDS=()

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

wait_for_port() {  # port [seconds]
  local port=$1 tries=$(( ${2:-20} * 10 ))
  for _ in $(seq "$tries"); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "no server came up on port $port" >&2
  return 1
}

stop_peers() {
  local pid
  for pid in "${PEER_PIDS[@]:-}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  for pid in "${PEER_PIDS[@]:-}"; do
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
  done
  PEER_PIDS=()
}

# start_dovecot DIR USER PASSWORD: POP3 on $DOVECOT_PORT; mail goes into
# DIR/home/USER/Maildir/cur (see add_message).
start_dovecot() {
  local dir=$1 user=$2 pass=$3
  DOVECOT_DIR=$dir
  DOVECOT_USER=$user
  DOVECOT_PORT=$(free_port)
  mkdir -p "$dir/run" "$dir/state" "$dir/home/$user/Maildir/cur" "$dir/home/$user/Maildir/new" \
           "$dir/home/$user/Maildir/tmp"
  # The login and auth processes run as their own users: the folders must be reachable.
  chmod 755 "$(dirname "$dir")" "$dir" "$dir/home"
  printf '%s:{PLAIN}%s\n' "$user" "$pass" > "$dir/passwd"
  chmod 644 "$dir/passwd"
  cat > "$dir/dovecot.conf" <<CONF
protocols = pop3
listen = 127.0.0.1
base_dir = $dir/run
state_dir = $dir/state
log_path = $dir/dovecot.log
info_log_path = $dir/dovecot.log
instance_name = kesrow-peer-$$-$DOVECOT_PORT
ssl = no
disable_plaintext_auth = no
mail_location = maildir:~/Maildir
pop3_uidl_format = %08Xu%08Xv
passdb {
  driver = passwd-file
  args = scheme=PLAIN $dir/passwd
}
userdb {
  driver = static
  args = uid=nobody gid=nogroup home=$dir/home/%u
}
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = $DOVECOT_PORT
  }
  inet_listener pop3s {
    port = 0
  }
}
service imap-login {
  inet_listener imap {
    port = 0
  }
  inet_listener imaps {
    port = 0
  }
}
CONF
  chown -R nobody:nogroup "$dir/home"
  /usr/sbin/dovecot -F -c "$dir/dovecot.conf" &
  PEER_PIDS+=($!)
  wait_for_port "$DOVECOT_PORT"
}

# add_message FILE: the next message of the mailbox (numbers follow the order of adding).
MESSAGE_SERIAL=0
add_message() {
  MESSAGE_SERIAL=$((MESSAGE_SERIAL + 1))
  local stamp=$((1700000000 + MESSAGE_SERIAL))
  local target="$DOVECOT_DIR/home/$DOVECOT_USER/Maildir/cur/$stamp.M${MESSAGE_SERIAL}P1.kesrow:2,"
  cp "$1" "$target"
  touch -d "@$stamp" "$target"
  chown nobody:nogroup "$target"
}

maildir_count() {
  find "$DOVECOT_DIR/home/$DOVECOT_USER/Maildir/cur" "$DOVECOT_DIR/home/$DOVECOT_USER/Maildir/new" \
    -type f | wc -l
}

# start_smtp_recorder DIR [REFUSE [MAIL_REPLY]]: aiosmtpd on $SMTP_PORT writing each message
# (NNNNN.eml) and its envelope (NNNNN.json) into DIR/out. With REFUSE = n, the server's n-th
# RCPT since it started is refused for good (553), every other one taken. With MAIL_REPLY,
# every MAIL FROM is answered with it; after a 421 the server closes the connection, as one
# shutting down does.
start_smtp_recorder() {
  local dir=$1 refuse=${2:-0} mail_reply=${3:-}
  SMTP_OUT=$dir/out
  SMTP_PORT=$(free_port)
  mkdir -p "$SMTP_OUT"
  cat > "$dir/kesrow_recorder.py" <<'PY'
import asyncio
import json
import os


class Recorder:
    def __init__(self, out, refuse=0, mail_reply=""):
        self.out = out
        self.n = 0
        self.refuse = refuse
        self.rcpts = 0
        self.mail_reply = mail_reply

    @classmethod
    def from_cli(cls, parser, *args):
        return cls(args[0], int(args[1]) if len(args) > 1 else 0, args[2] if len(args) > 2 else "")

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if not self.mail_reply:
            envelope.mail_from = address
            envelope.mail_options.extend(mail_options)
            return "250 OK"
        if self.mail_reply.startswith("421"):
            # The reply goes out first: the transport flushes it before it closes.
            asyncio.get_running_loop().call_soon(server.transport.close)
        return self.mail_reply

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        self.rcpts += 1
        if self.rcpts == self.refuse:
            return "553 5.1.1 <%s>: recipient refused" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.n += 1
        base = os.path.join(self.out, "%05d" % self.n)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json", "w") as f:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos}, f)
        return "250 OK"
PY
  PYTHONPATH=$dir /usr/bin/python3 -m aiosmtpd -n -l "127.0.0.1:$SMTP_PORT" \
    -c kesrow_recorder.Recorder "$SMTP_OUT" "$refuse" "$mail_reply" &
  PEER_PIDS+=($!)
  wait_for_port "$SMTP_PORT"
}

# populate_maildir COUNT SIZE: COUNT generated messages of about SIZE bytes, in order.
populate_maildir() {
  /usr/bin/python3 - "$DOVECOT_DIR/home/$DOVECOT_USER/Maildir/cur" "$1" "$2" "$MESSAGE_SERIAL" <<'PY'
import os, sys, pwd, grp
folder, count, size, serial = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
uid, gid = pwd.getpwnam("nobody").pw_uid, grp.getgrnam("nogroup").gr_gid
for i in range(count):
    n = serial + i + 1
    head = b"Subject: message %d\r\nFrom: Bench <bench@example.com>\r\nTo: alice@example.com\r\n\r\n" % n
    line = b"x" * 70 + b"\r\n"
    body = line * max(1, (size - len(head)) // len(line))
    stamp = 1700000000 + n
    path = os.path.join(folder, "%d.M%dP1.kesrow:2," % (stamp, n))
    with open(path, "wb") as f:
        f.write(head + body)
    os.utime(path, (stamp, stamp))
    os.chown(path, uid, gid)
PY
  MESSAGE_SERIAL=$((MESSAGE_SERIAL + $1))
}

# start_delay_proxy TARGET_PORT DELAY_MS [--strip-pipelining]: bench/delay_proxy.py on
# $PROXY_PORT, each byte forwarded DELAY_MS after it arrived, both ways (a round trip of
# twice DELAY_MS); with --strip-pipelining the server's CAPA answer loses PIPELINING.
start_delay_proxy() {
  local target=$1 delay=$2
  shift 2
  local lib_dir
  lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  PROXY_PORT=$(free_port)
  /usr/bin/python3 "$lib_dir/../../bench/delay_proxy.py" "$PROXY_PORT" "$target" "$delay" "$@" &
  PEER_PIDS+=($!)
  wait_for_port "$PROXY_PORT"
}
