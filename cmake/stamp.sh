# stamp.sh LABEL FILE: appends the 24-byte version stamp, padded with NULs.
printf '%-24s' "#Ver_$1" | tr ' _' '\000 ' >>"$2"
