// Buses numbered upward, from an offset and below zero: the bits' names must agree.
module top(input [0:2] u, input [5:4] d, input [-1:-2] n, output [3:1] y);
    assign y = {u[0] & d[5], u[2] | n[-1], d[4] ^ n[-2]};
endmodule
