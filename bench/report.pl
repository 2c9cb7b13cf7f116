# SPDX-License-Identifier: MIT
# Turns the samples of one or more runs of bench/run into its two Markdown tables:
#
#     perl bench/report.pl out/bench/samples/*.tsv
#
# Each input line is tab-separated: table, program, input, round, kind, then the figures of one
# run: for kind "run" its wall and CPU time in ns, for "traced" the same and its peak memory in
# KiB, and for "instructions" its instruction count. The start-up table takes its times from the
# untraced runs; the reading table, whose runs are long, from the traced ones. Programs keep the
# order in which they first appear, and the first of each table is what the others are set
# against.
#
# Every figure is the median over the rounds of each round's median, followed by the least and
# the greatest round in brackets when they differ; the rounds of every file given count, of those
# rounds that measured it. A ratio is taken within each round, so that both sides of it share the
# round's load.
#
# A file counts only if it is a whole run: bench/run ends each with a line "# complete". Any other
# file is left out with a warning, and with no whole run at all there is no report.
use strict;
use warnings;

binmode STDOUT, ':encoding(UTF-8)';

my (%samples, %programs, %inputs, %rounds);
my $complete = 0;
sub fail { print STDERR @_; exit 1 }
fail("usage: perl bench/report.pl SAMPLES.tsv...\n") unless @ARGV;
for my $file (@ARGV) {
    my $handle;
    unless (open $handle, '<', $file) {
        warn "bench/report.pl: $file: $!, left out\n";
        next;
    }
    my @lines = <$handle>;
    close $handle;
    unless (@lines && $lines[-1] =~ /^# complete\b/) {
        warn "bench/report.pl: $file: not a complete run of bench/run, left out\n";
        next;
    }
    ++$complete;
    for (grep { !/^#/ } @lines) {
        chomp;
        my ($table, $program, $input, $round, $kind, @figures) = split /\t/;
        push @{ $programs{$table} }, $program
            unless grep { $_ eq $program } @{ $programs{$table} };
        push @{ $inputs{$table} }, $input unless grep { $_ eq $input } @{ $inputs{$table} };
        $round = "$file\t$round";
        $rounds{$round} = 1;
        my %names = (run => ['wall', 'cpu'], traced => ['traced wall', 'traced cpu', 'memory']);
        my @names = @{ $names{$kind} // [$kind] };
        push @{ $samples{$table}{$program}{$input}{$_}{$round} }, shift @figures for @names;
    }
}
fail("bench/report.pl: no complete run of bench/run among the files given\n") unless $complete;
my @rounds = sort keys %rounds;

sub median {
    my @sorted = sort { $a <=> $b } @_;
    my $middle = int(@sorted / 2);
    return @sorted % 2 ? $sorted[$middle] : ($sorted[$middle - 1] + $sorted[$middle]) / 2;
}

# The median of each round, one a round, as a list of [round, median] in the rounds' order.
sub per_round {
    my ($table, $program, $input, $measure) = @_;
    my $runs = $samples{$table}{$program}{$input}{$measure};
    return map { [$_, median(@{ $runs->{$_} })] } grep { $runs->{$_} } @rounds;
}

sub medians { return map { $_->[1] } per_round(@_) }

sub spread {
    my ($format, @values) = @_;
    return "\x{2013}" unless @values;
    my ($least, $greatest) = (sort { $a <=> $b } @values)[0, -1];
    my $median = sprintf $format, median(@values);
    my ($low, $high) = (sprintf($format, $least), sprintf($format, $greatest));
    return $low eq $high ? $median : "$median ($low\x{2013}$high)";
}

sub figure {
    my ($table, $program, $input, $measure, $format, $scale) = @_;
    return spread($format, map { $_ * $scale } medians($table, $program, $input, $measure));
}

# Over the rounds that measured both.
sub ratio {
    my ($table, $program, $input, $measure) = @_;
    my %theirs = map { @$_ } per_round($table, $programs{$table}[0], $input, $measure);
    my @shared = grep { $theirs{ $_->[0] } } per_round($table, $program, $input, $measure);
    return spread('%.2f', map { $_->[1] / $theirs{ $_->[0] } } @shared);
}

# Peak memory in KiB, or in MiB from 10 MiB up, where the last KiB do not repeat.
sub memory {
    my ($table, $program, $input) = @_;
    my @values = medians($table, $program, $input, 'memory');
    return median(@values) < 10240 ? spread('%.0f', @values) . ' KiB'
                                   : spread('%.1f', map { $_ / 1024 } @values) . ' MiB';
}

# Times with three significant digits, in ms.
sub milliseconds {
    my ($table, $program, $input, $measure) = @_;
    my @values = map { $_ / 1e6 } medians($table, $program, $input, $measure);
    my $median = median(@values);
    my $decimals = $median >= 100 ? 0 : $median >= 10 ? 1 : $median >= 1 ? 2 : 3;
    return spread("%.${decimals}f", @values) . ' ms';
}

my $first = $programs{startup}[0];
sub header { print '| ', join(' | ', @_), " |\n", '|---' x @_, "|\n" }

header('program', 'time per run', 'CPU time per run', "CPU time to $first", 'instructions per run',
    "instructions to $first", 'peak memory', "memory to $first");
for my $program (@{ $programs{startup} }) {
    my @row = ($program);
    push @row, milliseconds('startup', $program, 'answers', $_) for 'wall', 'cpu';
    push @row, ratio('startup', $program, 'answers', 'cpu');
    push @row, figure('startup', $program, 'answers', 'instructions', '%.0f', 1),
        ratio('startup', $program, 'answers', 'instructions');
    push @row, memory('startup', $program, 'answers'),
        ratio('startup', $program, 'answers', 'memory');
    print '| ', join(' | ', @row), " |\n";
}

print "\n";
$first = $programs{reading}[0];
header('program', 'input', 'time per input', 'CPU time per input', "CPU time to $first",
    'instructions per input', "instructions to $first", 'peak memory');
for my $input (@{ $inputs{reading} }) {
    for my $program (@{ $programs{reading} }) {
        my @row = ($program, $input);
        push @row, milliseconds('reading', $program, $input, $_) for 'traced wall', 'traced cpu';
        push @row, ratio('reading', $program, $input, 'traced cpu');
        # perf's counts over a big input differ by some hundreds from run to run.
        push @row, figure('reading', $program, $input, 'instructions', '%.1f', 1e-6) . ' M',
            ratio('reading', $program, $input, 'instructions');
        push @row, memory('reading', $program, $input);
        print '| ', join(' | ', @row), " |\n";
    }
}
