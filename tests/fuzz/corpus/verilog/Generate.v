module top(input a, output y);
generate
endgenerate
endmodule
