import Korvantis

// The shared snack bar under its old name, for the screens not yet moved to SnackBar.
SnackBar {}
