# musl-dev's gcc specs name its files where the package installs them; this
# writes a copy that names them in the sysroot the package was unpacked into.
# Called as: cmake -DSYSROOT=... -DARCH=... -DOUTPUT=... -P sysroot_specs.cmake
file(READ ${SYSROOT}/usr/lib/${ARCH}-linux-musl/musl-gcc.specs specs)
string(REPLACE " /usr/" " ${SYSROOT}/usr/" specs "${specs}")
string(REPLACE "-L/usr/" "-L${SYSROOT}/usr/" specs "${specs}")
file(WRITE ${OUTPUT} "${specs}")
